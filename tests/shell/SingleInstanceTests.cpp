// One instance per user: a second start finds the first, asks it to come forward and ends.

#include "ShellFixture.h"
#include "platform/PrivateFolder.h"
#include "shell/MainWindow.h"
#include "shell/OrvaneApp.h"
#include "shell/SingleInstance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <filesystem>
#include <sys/stat.h>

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
