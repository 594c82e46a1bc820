#pragma once
// A model linked to the stand-in engine (started once per test program) on the system clock, its
// first events page loaded, folder questions answered from a script, and the engine's request log.

#include "app-model/AppModel.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "platform/Async.h"
#include "presentation/Theme.h"
#include "support/StandInEngine.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::testing {

class ScriptedDialogs final : public app::ModelDialogs {
public:
    int runAlert(const app::AlertRequest&) override { return -1; }
    std::optional<std::string> chooseFolder(const app::FolderRequest&) override { return folder; }
    std::optional<std::string> folder;
};

class ReviewOnEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A private folder of this test program alone, so that its temporary files can be counted.
        static QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(presentation::Theme::darkPalette());
        engine_ = new StandInEngine();
        if (!engine_->start()) {
            failure_ = engine_->failure().toStdString();
        }
    }
    static void TearDownTestSuite() {
        delete engine_;
        engine_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(failure_.empty()) << "the stand-in engine did not start: " << failure_;
        engine_->request("POST", "/_test/reset", "{}");
        auto store =
            std::make_unique<connection::ProcessorStore>(defaults, tokens, engine_->origin().toStdString());
        app::AppModel::Services services{nullptr, defaults};
        services.dialogs = dialogs;
        model = std::make_unique<app::AppModel>(std::move(store), std::move(services));
        model->connection.set(app::Connection::connected());
        platform::detach(model->reloadEvents(300));
        ASSERT_TRUE(
            waitUntil([&] { return model->eventsLoad.peek().kind() == app::CatalogLoad::Kind::loaded; }));
        engine_->request("POST", "/_test/requests/clear", "{}");
    }

    void TearDown() override {
        if (model) {
            EXPECT_TRUE(waitUntil([&] { return model->busy.peek().empty(); }, std::chrono::seconds(20)));
        }
    }

    // The first loaded event that `wanted` accepts.
    std::optional<records::Event> firstEvent(const std::function<bool(const records::Event&)>& wanted) const {
        for (const records::Event& event : model->events.peek()) {
            if (wanted(event)) {
                return event;
            }
        }
        return std::nullopt;
    }

    static bool savedClip(const records::Event& event) { return event.clip && event.clip->state == "saved"; }

    // How many requests of `method` on `path` the engine received.
    static int received(const QString& method, const QString& path) {
        const auto log = QJsonDocument::fromJson(engine_->request("GET", "/_test/requests").body).object();
        int count = 0;
        for (const QJsonValue& item : log["items"].toArray()) {
            const QJsonObject request = item.toObject();
            count += request["method"] == method && request["path"] == path;
        }
        return count;
    }

    static inline StandInEngine* engine_ = nullptr;
    static inline std::string failure_;
    std::shared_ptr<connection::MemoryKeyValueStore> defaults =
        std::make_shared<connection::MemoryKeyValueStore>();
    std::shared_ptr<connection::MemoryTokenStore> tokens = std::make_shared<connection::MemoryTokenStore>();
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<app::AppModel> model;
};

} // namespace orvane::testing
