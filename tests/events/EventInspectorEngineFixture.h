#pragma once
// A model linked to the stand-in engine (started once per test program), its first events page
// loaded, and the engine's request log.

#include "platform/Async.h"
#include "support/EngineModelFixture.h"

namespace orvane::testing {

class InspectorOnEngine : public EngineModelFixture {
protected:
    void SetUp() override {
        EngineModelFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        platform::detach(model->reloadEvents(300));
        ASSERT_TRUE(waitUntil(
            [&] { return model->catalog.eventsLoad.peek().kind() == app::CatalogLoad::Kind::loaded; }));
        clearRequests();
    }
};

} // namespace orvane::testing
