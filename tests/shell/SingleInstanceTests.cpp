// One instance per user: a second start finds the first, asks it to come forward and ends.

#include "ShellFixture.h"
#include "platform/PrivateFolder.h"
#include "shell/MainWindow.h"
#include "shell/MenuBarItem.h"
#include "shell/OrvaneApp.h"
#include "shell/SingleInstance.h"
#include "shell/WindowPlace.h"

#include <QAction>
#include <QApplication>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace orvane;
using orvane::shell::fixtures::ShellFixture;
using shell::SingleInstance;
using namespace std::chrono_literals;

namespace {

class SingleInstanceTest : public ShellFixture {
protected:
    SingleInstanceTest() {
        folder = std::filesystem::path(scratch.path().toStdString()) / "runtime";
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0700);
    }

    QTemporaryDir scratch;
    std::filesystem::path folder;
};

} // namespace

TEST_F(SingleInstanceTest, ASecondStartBringsTheFirstInstanceForward) {
    model->started = true; // the model stays idle: no engine is reached
    shell::OrvaneApp app(*model, clock, dialogs);
    app.show();
    ASSERT_NE(app.mainWindow(), nullptr);
    app.mainWindow()->close();
    settle();
    ASSERT_FALSE(app.mainWindow()->isVisible());

    SingleInstance first(folder);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    QObject::connect(&first, &SingleInstance::activationRequested, &app, [&app] { app.openMainWindow(); });
    // Only this user may reach the socket.
    struct stat info {};
    ASSERT_EQ(::stat(first.socketPath().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);

    SingleInstance second(folder);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::forwarded);
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return app.mainWindow()->isVisible(); }, 30s));
}

// With Ajustes open and the main window closed (or gone), each way back shows the main window
// itself, in front of Ajustes, and never only Ajustes.
TEST_F(SingleInstanceTest, EachWayBackShowsTheMainWindowInFrontOfAjustes) {
    model->started = true;
    shell::OrvaneApp app(*model, clock, dialogs);
    app.show();
    ASSERT_NE(app.mainWindow(), nullptr);
    SingleInstance first(folder);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    QObject::connect(&first, &SingleInstance::activationRequested, &app, [&app] { app.openMainWindow(); });
    auto* tray = app.menuBarItem()->findChild<QSystemTrayIcon*>("menuBarItem");
    ASSERT_NE(tray, nullptr);

    const std::vector<std::pair<const char*, std::function<void()>>> waysBack = {
        {"Abrir janela", [&] { app.menuBarItem()->action("openWindow")->trigger(); }},
        {"a click on the tray item", [&] { emit tray->activated(QSystemTrayIcon::Trigger); }},
        {"a second start",
         [&] {
             SingleInstance second(folder);
             EXPECT_EQ(second.claim(), SingleInstance::Claim::forwarded);
         }},
    };
    for (const bool gone : {false, true}) {
        for (const auto& [way, bringBack] : waysBack) {
            SCOPED_TRACE(std::string(way) + (gone ? ", the window gone" : ", the window closed"));
            QWidget* settings = app.windows().open(shell::WindowPlace::settings);
            ASSERT_NE(settings, nullptr);
            app.mainWindow()->close();
            if (gone) {
                delete app.mainWindow();
            }
            settle();
            ASSERT_TRUE(settings->isVisible());
            ASSERT_TRUE(app.mainWindow() == nullptr || !app.mainWindow()->isVisible());

            bringBack();
            ASSERT_TRUE(orvane::testing::waitUntil(
                [&] { return app.mainWindow() != nullptr && app.mainWindow()->isVisible(); }, 30s));
            EXPECT_TRUE(orvane::testing::waitUntil(
                [&] { return QApplication::activeWindow() == app.mainWindow(); }, 30s))
                << "in front of Ajustes";
            EXPECT_TRUE(settings->isVisible()) << "Ajustes stays open behind it";
        }
    }
}

TEST_F(SingleInstanceTest, ASocketLeftByAnEndedInstanceIsTakenOver) {
    {
        SingleInstance ended(folder);
        ASSERT_EQ(ended.claim(), SingleInstance::Claim::primary);
    }
    // A plain file where the socket was: nobody answers there.
    QFile leftover(SingleInstance(folder).socketPath());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    SingleInstance next(folder);
    EXPECT_EQ(next.claim(), SingleInstance::Claim::primary);
}

TEST_F(SingleInstanceTest, ARequestOtherThanTheOneLineIsDropped) {
    SingleInstance first(folder);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    QSignalSpy raised(&first, &SingleInstance::activationRequested);

    for (const QByteArray& junk : {QByteArray(4096, 'x'), QByteArray("raise now\n"), QByteArray("\n")}) {
        QLocalSocket peer;
        peer.connectToServer(first.socketPath());
        ASSERT_TRUE(peer.waitForConnected(5000));
        peer.write(junk);
        peer.flush();
        EXPECT_TRUE(
            orvane::testing::waitUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }, 30s))
            << "the instance ends a connection it will not serve";
    }
    EXPECT_EQ(raised.count(), 0);
}

TEST_F(SingleInstanceTest, AFolderThatIsNotPrivateIsNotUsed) {
    ::chmod(folder.c_str(), 0755);
    SingleInstance open(folder);
    EXPECT_EQ(open.claim(), SingleInstance::Claim::failed);
}
