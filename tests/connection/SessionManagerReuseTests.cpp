// The network managers that sessions lend one another: downloads one after another run on one
// transport thread instead of starting one each, and a manager whose session ended mid-transfer
// serves the next session with that transfer ended, not fed into the new one; a worker thread that
// keeps its managers reuses them the same way.

#include "AwaitTask.h"
#include "connection/APIClient.h"
#include "connection/EphemeralSession.h"
#include "connection/EphemeralSessionManagers.h"
#include "connection/ThumbnailTransfers.h"
#include "connection/TransportError.h"
#include "platform/JpegSamples.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

using namespace orvane::connection;
using orvane::testing::awaitTask;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;

namespace {

// The ids of the network managers' transport threads now running in this process.
std::set<QString> transportThreads() {
    std::set<QString> found;
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        // The kernel keeps the first 15 characters of "QNetworkAccessManager thread".
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccess")) {
            found.insert(tid);
        }
    }
    return found;
}

class CollectingReader final : public AnswerReader {
public:
    bool begin(const AnswerHead&) override { return true; }
    bool append(QByteArrayView bytes) override {
        body.append(bytes);
        return true;
    }
    QByteArray body;
};

ScriptedResponse keyframeAnswer(const QByteArray& body) {
    return ScriptedResponse::http(200, body, "image/jpeg");
}

class SessionManagers : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        ASSERT_TRUE(folder.isValid());
    }

    ScriptedHttpServer server;
    QTemporaryDir folder;
};

TEST_F(SessionManagers, SuccessiveDownloadsShareOneTransportThread) {
    auto client =
        std::make_shared<APIClient>(QUrl(server.origin() + "/api/v1"), std::nullopt,
                                    EndpointGeneration{"prof_test", server.origin().toStdString(), 1}, false);
    const std::filesystem::path destination = std::filesystem::path(folder.path().toStdString()) / "k.jpg";
    std::set<QString> afterFirst;
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        const QByteArray body = "keyframe " + QByteArray::number(n);
        server.enqueue(keyframeAnswer(body));
        const auto outcome = awaitTask(client->download("/events/E1/keyframe", destination, 1000));
        ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
        QFile file(QString::fromStdString(destination.string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), body);
        if (n == 0) {
            afterFirst = transportThreads();
            EXPECT_FALSE(afterFirst.empty());
        } else {
            EXPECT_EQ(transportThreads(), afterFirst) << "a download started or ended a transport thread";
        }
    }
    EXPECT_GE(EphemeralSessionManagers::idleCount(), 1);
    EXPECT_LE(EphemeralSessionManagers::idleCount(), EphemeralSessionManagers::idleLimit);
}

TEST_F(SessionManagers, ASessionEndedMidTransferLeavesNothingToTheNextOne) {
    const TransferLimits limits{std::chrono::seconds(60), std::chrono::seconds(60)};
    const auto noRedirects = [](const QNetworkRequest&, const QNetworkRequest&) {
        return std::optional<QNetworkRequest>();
    };
    server.enqueue(keyframeAnswer("first answer").stalled(0)); // it never comes
    server.enqueue(keyframeAnswer("second answer"));

    CollectingReader firstReader;
    auto first = std::make_unique<EphemeralSession>(limits, noRedirects);
    OutgoingRequest stalledRequest;
    stalledRequest.request = QNetworkRequest(QUrl(server.origin() + "/first"));
    stalledRequest.method = "GET";
    auto stalled = orvane::testing::watch(first->send(std::move(stalledRequest), firstReader));
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return server.stalledCount() == 1; }));
    first.reset();
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return stalled->finished; }));
    const auto error = stalled->errorAs<TransportError>();
    ASSERT_TRUE(error.has_value()) << stalled->errorText();
    EXPECT_EQ(error->kind(), QNetworkReply::OperationCanceledError);

    CollectingReader secondReader;
    EphemeralSession second(limits, noRedirects);
    OutgoingRequest next;
    next.request = QNetworkRequest(QUrl(server.origin() + "/second"));
    next.method = "GET";
    const auto outcome = awaitTask(second.send(std::move(next), secondReader));
    ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
    EXPECT_EQ(outcome.value->head.status, 200);
    EXPECT_EQ(secondReader.body, "second answer");
    EXPECT_TRUE(firstReader.body.isEmpty());
    server.dropConnections();
}

// The thumbnail thread keeps its managers as the main thread does: its fetches one after another run
// on one transport thread, which ends with the thumbnail thread.
TEST_F(SessionManagers, ThumbnailFetchesShareOneTransportThreadThatEndsWithTheirThread) {
    const auto client =
        std::make_shared<APIClient>(QUrl(server.origin() + "/api/v1"), std::nullopt,
                                    EndpointGeneration{"prof_test", server.origin().toStdString(), 1}, false);
    server.setHandler([](const orvane::testing::RecordedRequest&) {
        return keyframeAnswer(orvane::testing::encodeJpeg(orvane::testing::quadrants(16, 12)));
    });
    const std::set<QString> before = transportThreads();
    auto transfers = std::make_unique<ThumbnailTransfers>();
    std::set<QString> afterFirst;
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        std::optional<std::optional<QImage>> told;
        transfers->fetch({client->downloadRequest("/events/E1/keyframe"), 100'000, QSize(16, 12), {}},
                         [&](std::optional<QImage> image) { told = std::move(image); });
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return told.has_value(); }));
        ASSERT_TRUE(told->has_value());
        if (n == 0) {
            afterFirst = transportThreads();
            EXPECT_EQ(afterFirst.size(), before.size() + 1);
        } else {
            EXPECT_EQ(transportThreads(), afterFirst) << "a fetch started or ended a transport thread";
        }
    }
    transfers.reset();
    // A thread that Qt has joined may stay listed for a moment while the kernel lets it go.
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return transportThreads() == before; }));
}

} // namespace
