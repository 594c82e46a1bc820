#pragma once
// A model linked to the stand-in engine (started once per test program) on the system clock, its
// first events page loaded, folder questions answered from a script, and the engine's request log.

#include "app-model/ModelDialogs.h"
#include "platform/Async.h"
#include "support/EngineModelFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace orvane::testing {

class ScriptedDialogs final : public app::ModelDialogs {
public:
    int runAlert(const app::AlertRequest&) override { return -1; }
    std::optional<std::string> chooseFolder(const app::FolderRequest&) override { return folder; }
    std::optional<std::string> folder;
};

class ReviewOnEngine : public EngineModelFixture {
protected:
    static void SetUpTestSuite() {
        // A private folder of this test program alone, so that its temporary files can be counted.
        static QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        EngineModelFixture::SetUpTestSuite();
    }

    ReviewOnEngine() {
        useSystemClock = true;
        dialogs = questions;
    }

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

    // The first loaded event that `wanted` accepts.
    std::optional<records::Event> firstEvent(const std::function<bool(const records::Event&)>& wanted) const {
        for (const records::Event& event : model->catalog.events.peek()) {
            if (wanted(event)) {
                return event;
            }
        }
        return std::nullopt;
    }

    static bool savedClip(const records::Event& event) { return event.clip && event.clip->state == "saved"; }

    // How many requests of `method` on `path` the engine received.
    static int requestCount(const QString& method, const QString& path) {
        return static_cast<int>(received(method, path).size());
    }

    std::shared_ptr<ScriptedDialogs> questions = std::make_shared<ScriptedDialogs>();
};

} // namespace orvane::testing
