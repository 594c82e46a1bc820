// The application on an X display of its own, with a real tray host (trayer) started and stopped by
// the test: the start opens the main window and reaches the engine although the tray icon's own
// window is on screen; the tray's "Abrir janela" and a second start bring the window back (also while
// Ajustes is open); without a host, closing the window quits; a host that comes docks the item, one
// that goes brings the window back.

#include "app-model/AppModel.h"
#include "app-model/ModelDialogs.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "local-engine/FakeIdleInhibitor.h"
#include "platform/Clock.h"
#include "platform/RecordingNotificationCenter.h"
#include "platform/RecordingSpeechSynthesizer.h"
#include "shell/MainWindow.h"
#include "shell/MenuBarItem.h"
#include "shell/OrvaneApp.h"
#include "shell/SingleInstance.h"
#include "shell/WindowPlace.h"
#include "support/StandInEngine.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orvane;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

class NoAnswers final : public app::ModelDialogs {
public:
    int runAlert(const app::AlertRequest&) override { return -1; }
    std::optional<std::string> chooseFolder(const app::FolderRequest&) override { return std::nullopt; }
};

class TrayHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = std::getenv("ORVANE_DISPLAY_UNAVAILABLE")) {
            GTEST_SKIP() << reason;
        }
        trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (trayer.isEmpty()) {
            GTEST_SKIP() << "trayer is not installed (package trayer)";
        }
        ASSERT_TRUE(engine.start()) << engine.failure().toStdString();
        auto defaults = std::make_shared<connection::MemoryKeyValueStore>();
        auto store = std::make_unique<connection::ProcessorStore>(
            defaults, std::make_shared<connection::MemoryTokenStore>(), engine.origin().toStdString());
        app::AppModel::Services services{.defaults = defaults};
        services.idleInhibitor = std::make_shared<orvane::testing::FakeIdleInhibitor>();
        services.speech = std::make_shared<platform::RecordingSpeechSynthesizer>();
        services.notifications = std::make_shared<platform::RecordingNotificationCenter>();
        model = std::make_unique<app::AppModel>(std::move(store), std::move(services));
        application = std::make_unique<shell::OrvaneApp>(*model, platform::Clock::system(),
                                                         std::make_shared<NoAnswers>());
        application->terminate = [this] { ++terminated; };
    }

    void TearDown() override {
        application.reset();
        if (model) {
            model->sse.stop();
            model->preview.stop();
            orvane::testing::settle();
        }
        stopTrayHost();
    }

    ::testing::AssertionResult startTrayHost() {
        host.setProgram(trayer);
        host.setArguments({"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "160",
                           "--heighttype", "pixel", "--height", "32"});
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.setStandardOutputFile(QProcess::nullDevice());
        host.start();
        if (!host.waitForStarted(5000)) {
            return ::testing::AssertionFailure() << "trayer did not start";
        }
        if (!waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10s)) {
            return ::testing::AssertionFailure() << "trayer did not take the tray selection";
        }
        return ::testing::AssertionSuccess();
    }
    void stopTrayHost() {
        if (host.state() != QProcess::NotRunning) {
            host.terminate();
            if (!host.waitForFinished(5000)) {
                host.kill();
                host.waitForFinished(5000);
            }
        }
    }

    // A shown top-level window other than the main window: the tray icon's own window.
    bool trayIconWindowShown() const {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowType() == Qt::Window &&
                window != application->mainWindow()) {
                return true;
            }
        }
        return false;
    }

    // Closes the main window from within the application's own event loop (Qt tells that the last
    // window closed only there) and runs that loop for at most `wait`: whether the application
    // quit meanwhile.
    bool closingTheWindowQuits(std::chrono::milliseconds wait) {
        const int before = terminated;
        application->terminate = [this] {
            ++terminated;
            QCoreApplication::exit(0);
        };
        QTimer::singleShot(0, application->mainWindow(), &QWidget::close);
        QTimer over;
        over.setSingleShot(true);
        QObject::connect(&over, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        over.start(wait);
        const int code = QApplication::exec();
        application->terminate = [this] { ++terminated; };
        return code == 0 && terminated > before;
    }

    bool mainWindowShown() const {
        shell::MainWindow* window = application->mainWindow();
        return window != nullptr && window->isVisible();
    }

    QString trayer;
    orvane::testing::StandInEngine engine;
    QProcess host;
    std::unique_ptr<app::AppModel> model;
    std::unique_ptr<shell::OrvaneApp> application;
    int terminated = 0;
};

} // namespace

TEST_F(TrayHostTest, WithATrayHostTheWindowOpensAndComesBackThroughTheTrayAndASecondStart) {
    ASSERT_TRUE(startTrayHost());
    application->show();
    ASSERT_TRUE(waitUntil([&] { return application->menuBarItem()->hostPresent(); }, 5s));
    // The tray icon's own window is there before the main window shows: it is not taken for it.
    ASSERT_TRUE(waitUntil([&] { return trayIconWindowShown(); }, 10s)) << "the item docked in the host";
    ASSERT_TRUE(mainWindowShown());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(application->mainWindow()));
    EXPECT_TRUE(model->started);
    EXPECT_TRUE(waitUntil([&] { return model->link.connection.peek().isConnected(); }, 30s))
        << "the start reaches the engine";

    // Closing the window leaves the application in the tray.
    EXPECT_FALSE(closingTheWindowQuits(300ms));
    EXPECT_FALSE(mainWindowShown());
    EXPECT_EQ(terminated, 0);

    // "Abrir janela" brings it back, and so does a second start, also while Ajustes is open.
    QWidget* settings = application->windows().open(shell::WindowPlace::settings);
    ASSERT_NE(settings, nullptr);
    application->menuBarItem()->action("openWindow")->trigger();
    EXPECT_TRUE(waitUntil([&] { return mainWindowShown(); }, 5s)) << "the main window, not only Ajustes";
    application->mainWindow()->close();
    ASSERT_TRUE(orvane::testing::settle());
    ASSERT_FALSE(mainWindowShown());
    ASSERT_TRUE(settings->isVisible());

    QTemporaryDir scratch;
    const std::filesystem::path folder = std::filesystem::path(scratch.path().toStdString()) / "runtime";
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0700);
    shell::SingleInstance first(folder);
    ASSERT_EQ(first.claim(), shell::SingleInstance::Claim::primary);
    QObject::connect(&first, &shell::SingleInstance::activationRequested, application.get(),
                     [this] { application->openMainWindow(); });
    shell::SingleInstance second(folder);
    EXPECT_EQ(second.claim(), shell::SingleInstance::Claim::forwarded);
    EXPECT_TRUE(waitUntil([&] { return mainWindowShown(); }, 10s));
    EXPECT_EQ(terminated, 0);
}

TEST_F(TrayHostTest, WithoutATrayHostClosingTheWindowQuits) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "no tray host runs yet";
    application->show();
    ASSERT_TRUE(mainWindowShown());
    EXPECT_TRUE(model->settings.prefs.peek().menuBarEnabled) << "the item is on, but nothing shows it";
    EXPECT_FALSE(application->menuBarItem()->reachable());

    EXPECT_TRUE(closingTheWindowQuits(5s)) << "no invisible process is left";
    EXPECT_EQ(terminated, 1);
}

TEST_F(TrayHostTest, ATrayHostThatComesDocksTheItemAndOneThatGoesBringsTheWindowBack) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "no tray host runs yet";
    application->show();
    ASSERT_TRUE(mainWindowShown());

    // A host that comes docks the item; closing the window then keeps the application.
    ASSERT_TRUE(startTrayHost());
    EXPECT_TRUE(waitUntil([&] { return application->menuBarItem()->reachable(); },
                          std::chrono::milliseconds(3 * shell::MenuBarItem::hostPollMs)));
    EXPECT_TRUE(waitUntil([&] { return trayIconWindowShown(); }, 10s));
    EXPECT_FALSE(closingTheWindowQuits(300ms));
    EXPECT_FALSE(mainWindowShown());
    EXPECT_EQ(terminated, 0);

    // The host goes away with no window open: the main window comes back rather than leave nothing.
    stopTrayHost();
    EXPECT_TRUE(waitUntil([&] { return mainWindowShown(); },
                          std::chrono::milliseconds(3 * shell::MenuBarItem::hostPollMs)));
    EXPECT_EQ(terminated, 0);
}
