#pragma once
// The whole application window as the executable composes it (its look, its screens, its model),
// on a stand-in engine of its own, with recording stand-ins for speech, notifications and the sleep
// guard and nobody to answer the model's questions.

#include "app-model/AppModel.h"
#include "app/AppScreens.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "local-engine/FakeIdleInhibitor.h"
#include "platform/RecordingNotificationCenter.h"
#include "platform/RecordingSpeechSynthesizer.h"
#include "presentation/Theme.h"
#include "shell/MainWindow.h"
#include "shell/OrvaneApp.h"
#include "support/StandInEngine.h"
#include "support/WaitUntil.h"
#include "widgets/AppStyle.h"
#include "widgets/Typography.h"

#include <QApplication>
#include <QSize>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::testing {

class ApplicationWindow {
public:
    ApplicationWindow() = default;
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

    // The window closes first; then the model's streams stop and have a moment to end before the
    // model and the engine go.
    ~ApplicationWindow() {
        application_.reset();
        if (model_) {
            model_->sse.stop();
            model_->preview.stop();
            orvane::testing::settle();
        }
    }

    // Starts the engine, builds the model on it and shows the main window, at `size` when one is
    // given; fails when the engine does not start or the window is not shown.
    ::testing::AssertionResult open(QSize size = {}) {
        orvane::widgets::AppStyle::apply();
        widgets::Typography::ensureLoaded();
        QApplication::setFont(widgets::Typography::body());
        if (!engine.start()) {
            return ::testing::AssertionFailure()
                   << "the stand-in engine did not start: " << engine.failure().toStdString();
        }
        auto defaults = std::make_shared<connection::MemoryKeyValueStore>();
        auto store = std::make_unique<connection::ProcessorStore>(
            defaults, std::make_shared<connection::MemoryTokenStore>(), engine.origin().toStdString());
        app::AppModel::Services services{.defaults = defaults};
        services.idleInhibitor = std::make_shared<FakeIdleInhibitor>();
        services.speech = std::make_shared<platform::RecordingSpeechSynthesizer>();
        services.notifications = std::make_shared<platform::RecordingNotificationCenter>();
        model_ = std::make_unique<app::AppModel>(std::move(store), std::move(services));
        application_ = std::make_unique<shell::OrvaneApp>(*model_, platform::Clock::system(),
                                                          std::make_shared<NoAnswers>());
        composition::registerScreens(application_->screens(), application_->windows());
        application_->show();
        shell::MainWindow* shown = application_->mainWindow();
        if (!shown) {
            return ::testing::AssertionFailure() << "the application showed no main window";
        }
        if (!size.isEmpty()) {
            shown->resize(size);
        }
        if (!QTest::qWaitForWindowExposed(shown)) {
            return ::testing::AssertionFailure() << "the main window was not exposed";
        }
        return ::testing::AssertionSuccess();
    }

    app::AppModel& model() { return *model_; }
    shell::MainWindow& window() { return *application_->mainWindow(); }
    shell::OrvaneApp& application() { return *application_; }

    StandInEngine engine;

private:
    class NoAnswers final : public app::ModelDialogs {
    public:
        int runAlert(const app::AlertRequest&) override { return -1; }
        std::optional<std::string> chooseFolder(const app::FolderRequest&) override { return std::nullopt; }
    };

    std::unique_ptr<app::AppModel> model_;
    std::unique_ptr<shell::OrvaneApp> application_;
};

} // namespace orvane::testing
