#pragma once
// A model linked to the stand-in engine for the memory screens: connected, with the engine's demo
// sources, the engine's memory on scene "scn_norte_2", and the tools the tests share (the engine's
// request log, scripted answers to the model's questions, screenshots).

#include "app-model/AppModel.h"
#include "app-model/ModelDialogs.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "platform/Clock.h"
#include "presentation/Theme.h"
#include "support/StandInEngine.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyleFactory>
#include <QWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace orvane::testing {

// Answers the model's alerts from a list, and records what was asked.
class ScriptedDialogs final : public app::ModelDialogs {
public:
    std::deque<int> answers;
    std::vector<app::AlertRequest> asked;
    // Runs while the next question is open, once.
    std::function<void()> meanwhile;

    int runAlert(const app::AlertRequest& alert) override {
        asked.push_back(alert);
        if (meanwhile) {
            std::exchange(meanwhile, {})();
        }
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected alert: " << alert.message;
            return -1;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> chooseFolder(const app::FolderRequest&) override { return std::nullopt; }
};

class MemoryFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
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
        model = std::make_unique<app::AppModel>(
            std::move(store),
            app::AppModel::Services{.clock = &clock, .defaults = defaults, .dialogs = dialogs});
        model->connection.set(app::Connection::connected());
        model->sources.set({source("src_norte", "Norte"), source("src_quintal", "Quintal")});
        setMemoryScene("scn_norte_2");
        engine_->request("POST", "/_test/requests/clear", "{}");
    }

    void TearDown() override {
        if (model) {
            EXPECT_TRUE(waitUntil([&] { return model->busy.peek().empty(); }));
        }
    }

    static records::Source source(std::string id, std::string label) {
        records::Source s;
        s.id = std::move(id);
        s.label = std::move(label);
        return s;
    }

    void setMemoryScene(std::optional<std::string> sceneID) {
        records::EngineState state = model->state.peek().value_or(records::EngineState{});
        state.activeSourceId = "src_norte";
        state.memory = records::MemoryStatus{};
        state.memory->sceneId = std::move(sceneID);
        model->state.set(state);
    }

    void makeReadOnly() {
        records::ProcessorIdentity identity;
        identity.access = records::ProcessorAccess{};
        identity.access->readOnly = true;
        model->processor.set(identity);
    }

    // The requests of `method` on `path` (under /api/v1) the engine received, as JSON bodies.
    static std::vector<QJsonObject> received(const QString& method, const QString& path) {
        const auto log = QJsonDocument::fromJson(engine_->request("GET", "/_test/requests").body).object();
        std::vector<QJsonObject> bodies;
        for (const QJsonValue& item : log["items"].toArray()) {
            const QJsonObject request = item.toObject();
            if (request["method"] == method && request["path"] == QStringLiteral("/api/v1") + path) {
                bodies.push_back(QJsonDocument::fromJson(request["body"].toString().toUtf8()).object());
            }
        }
        return bodies;
    }
    // Every request the engine received that changes something.
    static int writes() {
        const auto log = QJsonDocument::fromJson(engine_->request("GET", "/_test/requests").body).object();
        int count = 0;
        for (const QJsonValue& item : log["items"].toArray()) {
            count += item.toObject()["method"].toString() != "GET";
        }
        return count;
    }
    static QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

    static void saveShot(QWidget& widget, const QString& name) {
        const QString folder = QStringLiteral(ORVANE_TEST_BUILD_DIR) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        widget.grab().save(folder + "/" + name + ".png");
    }

    static inline StandInEngine* engine_ = nullptr;
    static inline std::string failure_;
    platform::ManualClock clock;
    std::shared_ptr<connection::MemoryKeyValueStore> defaults =
        std::make_shared<connection::MemoryKeyValueStore>();
    std::shared_ptr<connection::MemoryTokenStore> tokens = std::make_shared<connection::MemoryTokenStore>();
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<app::AppModel> model;
};

} // namespace orvane::testing
