#pragma once
// A model linked to the stand-in engine with its sources and first page of events loaded, for the
// catalog's list and screen tests.

#include "platform/Async.h"
#include "support/EngineModelFixture.h"

#include <QWidget>

namespace orvane::testing {

class EventCatalogFixture : public EngineModelFixture {
protected:
    void SetUp() override {
        EngineModelFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        platform::detach(model->reloadSources());
        ASSERT_TRUE(waitUntil([&] { return !model->station.sources.peek().empty(); }));
        load(300);
        clearRequests();
    }

    void load(std::int64_t limit) {
        platform::detach(model->reloadEvents(limit));
        ASSERT_TRUE(
            waitUntil([&] { return model->catalog.eventsLoad.peek() == app::CatalogLoad::loaded(); }));
    }

    // The paths (with "?" and the query when there is one) of the requests of `method` the engine
    // received, in order.
    static std::vector<QString> paths(const QString& method) {
        std::vector<QString> out;
        for (const QJsonObject& request : requests()) {
            if (request["method"] == method) {
                const QString query = request["query"].toString();
                out.push_back(request["path"].toString() + (query.isEmpty() ? QString() : "?" + query));
            }
        }
        return out;
    }
};

} // namespace orvane::testing
