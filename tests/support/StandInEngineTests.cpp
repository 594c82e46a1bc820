// The stand-in engine fixture ends its engine however the test process ends: killed outright, the
// process leaves no engine behind on its port.

#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

bool answersOn(int port) {
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", static_cast<quint16>(port));
    return socket.waitForConnected(1000);
}

TEST(StandInEngine, EndsWithAKilledTestProcess) {
    QProcess holder;
    holder.start(QString::fromStdString(orvane::testing::buildDir()) + "/tests/support/orvane_engine_holder");
    ASSERT_TRUE(holder.waitForStarted(10000)) << holder.errorString().toStdString();
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] { return holder.canReadLine() || holder.state() == QProcess::NotRunning; }, 60s));
    bool ok = false;
    const int port = holder.readLine().trimmed().toInt(&ok);
    ASSERT_TRUE(ok && port > 0) << holder.readAllStandardError().toStdString();
    ASSERT_TRUE(answersOn(port));

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return !answersOn(port); }, 30s))
        << "the engine outlived the process that started it";
}

} // namespace
