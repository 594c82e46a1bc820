#pragma once
// A model linked to the stand-in engine, for the screen tests that talk to it: the engine starts once
// per test program and is reset before every test; the model is connected and runs on a manual clock
// (or the system clock); the engine's request log and screenshots are at hand.

#include "app-model/AppModel.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "platform/Clock.h"
#include "support/MarkerRequest.h"
#include "support/Screenshots.h"
#include "support/SharedEngineTest.h"
#include "support/WaitUntil.h"
#include "widgets/AppStyle.h"

#include <QApplication>
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::testing {

class EngineModelFixture : public SharedEngineTest {
protected:
    static void SetUpTestSuite() {
        // The application's look, so that the screenshots show what a user sees.
        widgets::AppStyle::apply();
        SharedEngineTest::SetUpTestSuite();
    }

    // Resets the engine and links a connected model to it. A test's own SetUp calls this first and
    // returns when it failed (ASSERT in a helper only ends the helper).
    void SetUp() override {
        SharedEngineTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        resetEngine();
        prepareEngine();
        auto store =
            std::make_unique<connection::ProcessorStore>(defaults, tokens, engine_->origin().toStdString());
        app::AppModel::Services services{.clock = useSystemClock ? nullptr : &clock, .defaults = defaults};
        services.dialogs = dialogs;
        model = std::make_unique<app::AppModel>(std::move(store), std::move(services));
        model->link.connection.set(app::Connection::connected());
    }

    // Waits until the model's operations ended, then ends the model and every task that still
    // holds its client (a reload, a thumbnail a screen started), whose transfers read this test's
    // clock, before the clock goes.
    void TearDown() override {
        if (!model) {
            return;
        }
        EXPECT_TRUE(waitUntil(
            [&] { return model->busyKeys.busy.peek().empty() && !model->catalog.eventsLoadingMore.peek(); }));
        std::weak_ptr<connection::APIClient> client = model->link.api.peek();
        model.reset();
        EXPECT_TRUE(waitUntil([&] { return client.expired(); })) << "a task still holds the client";
        QCoreApplication::processEvents();
    }

    // Waits until the engine has written its whole answer to the `method` requests of `path` (below
    // "/api/v1"), which a rule held back, and then for a request sent after it through the model's
    // client: the answer has then reached the application, wherever it went. A second marker
    // follows whatever the application asked on that answer. False when something did not come in
    // time.
    bool heldAnswerDelivered(const QByteArray& method, const QString& path) {
        return waitUntil([&] { return engine_->answered(method, "/api/v1" + path); }) &&
               passMarker(model->link.api.peek()) && settle() && passMarker(model->link.api.peek());
    }

    // What a fixture sets on the engine after the reset, before the model reads it.
    virtual void prepareEngine() {}

    static void saveShot(QWidget& widget, const QString& name) { saveScreenshot(widget, name); }

    // Set before SetUp for a model on the system clock.
    bool useSystemClock = false;
    platform::ManualClock clock;
    std::shared_ptr<connection::MemoryKeyValueStore> defaults =
        std::make_shared<connection::MemoryKeyValueStore>();
    std::shared_ptr<connection::MemoryTokenStore> tokens = std::make_shared<connection::MemoryTokenStore>();
    // The operator's answers to the model's questions; none when a fixture sets nothing.
    std::shared_ptr<app::ModelDialogs> dialogs;
    std::unique_ptr<app::AppModel> model;
};

} // namespace orvane::testing
