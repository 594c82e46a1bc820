#pragma once
// A model linked to the stand-in engine with its sources and first page of events loaded, for the
// catalog's list and screen tests.

#include "app-model/AppModel.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "platform/Async.h"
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
#include <gtest/gtest.h>

namespace orvane::testing {

class EventCatalogFixture : public ::testing::Test {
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
        platform::detach(model->reloadSources());
        ASSERT_TRUE(waitUntil([&] { return !model->sources.peek().empty(); }));
        load(300);
        engine_->request("POST", "/_test/requests/clear", "{}");
    }

    void TearDown() override {
        if (model) {
            EXPECT_TRUE(
                waitUntil([&] { return model->busy.peek().empty() && !model->eventsLoadingMore.peek(); }));
        }
    }

    void load(std::int64_t limit) {
        platform::detach(model->reloadEvents(limit));
        ASSERT_TRUE(waitUntil([&] { return model->eventsLoad.peek() == app::CatalogLoad::loaded(); }));
    }

    // The paths (with "?" and the query when there is one) of the requests of `method` the engine
    // received, in order.
    static std::vector<QString> paths(const QString& method) {
        const auto log = QJsonDocument::fromJson(engine_->request("GET", "/_test/requests").body).object();
        std::vector<QString> out;
        for (const QJsonValue& item : log["items"].toArray()) {
            const QJsonObject request = item.toObject();
            if (request["method"] == method) {
                const QString query = request["query"].toString();
                out.push_back(request["path"].toString() + (query.isEmpty() ? QString() : "?" + query));
            }
        }
        return out;
    }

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
    std::unique_ptr<app::AppModel> model;
};

} // namespace orvane::testing
