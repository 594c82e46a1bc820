#pragma once
// A model linked to the stand-in engine (started once per test program), its first events page
// loaded, and the engine's request log.

#include "app-model/AppModel.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "platform/Async.h"
#include "platform/Clock.h"
#include "presentation/Theme.h"
#include "support/StandInEngine.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyleFactory>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::testing {

class InspectorOnEngine : public ::testing::Test {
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
        model = std::make_unique<app::AppModel>(std::move(store), app::AppModel::Services{&clock, defaults});
        model->connection.set(app::Connection::connected());
        platform::detach(model->reloadEvents(300));
        ASSERT_TRUE(
            waitUntil([&] { return model->eventsLoad.peek().kind() == app::CatalogLoad::Kind::loaded; }));
        engine_->request("POST", "/_test/requests/clear", "{}");
    }

    void TearDown() override {
        if (model) {
            EXPECT_TRUE(waitUntil([&] { return model->busy.peek().empty(); }));
        }
    }

    // The requests of `method` on `path` the engine received, as JSON bodies.
    static std::vector<QJsonObject> received(const QString& method, const QString& path) {
        const auto log = QJsonDocument::fromJson(engine_->request("GET", "/_test/requests").body).object();
        std::vector<QJsonObject> bodies;
        for (const QJsonValue& item : log["items"].toArray()) {
            const QJsonObject request = item.toObject();
            if (request["method"] == method && request["path"] == path) {
                bodies.push_back(QJsonDocument::fromJson(request["body"].toString().toUtf8()).object());
            }
        }
        return bodies;
    }

    static inline StandInEngine* engine_ = nullptr;
    static inline std::string failure_;
    platform::ManualClock clock;
    std::shared_ptr<connection::MemoryKeyValueStore> defaults =
        std::make_shared<connection::MemoryKeyValueStore>();
    std::shared_ptr<connection::MemoryTokenStore> tokens = std::make_shared<connection::MemoryTokenStore>();
    std::unique_ptr<app::AppModel> model;
};

} // namespace orvane::testing
