// A peer that sends faster than the client reads, and more than any cap allows: every reader must
// fail cleanly with its own error while the process's peak resident memory stays within the
// reader's cap and a small margin (the transport may not read ahead of the reader).

#include "AwaitTask.h"
#include "connection/APIClient.h"
#include "connection/APIError.h"
#include "connection/SSEClient.h"
#include "connection/SSEFraming.h"
#include "connection/SSEOutbox.h"
#include "support/FloodHttpServer.h"
#include "support/PeakMemory.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace orvane::connection;
using orvane::testing::awaitTask;
using orvane::testing::FloodHttpServer;
using orvane::testing::mebibytes;
using orvane::testing::peakResidentBytes;
using orvane::testing::waitUntil;

namespace {

constexpr std::int64_t margin = mebibytes(64);

// Each case counts the peak it adds to what the process held when it began, also when the cases
// share one process.
class HostilePeer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(orvane::testing::resetPeakResident());
        start_ = peakResidentBytes();
    }
    std::int64_t peakGrowth() const { return peakResidentBytes() - start_; }
    void expectPeakGrowthBelow(std::int64_t bound) const {
        if (orvane::testing::residentSizeIsMeaningful) {
            EXPECT_LT(peakGrowth(), bound) << (peakGrowth() >> 20) << " MiB";
        }
    }

private:
    std::int64_t start_ = 0;
};

} // namespace

TEST_F(HostilePeer, AnEndlessBodyOnAnInMemoryCallFailsWithinItsCap) {
    FloodHttpServer server({.head = FloodHttpServer::chunkedHead("application/json"), .chunked = true});
    APIClient client(server.url(QStringLiteral("/api/v1")), std::nullopt,
                     EndpointGeneration{"prof_test", "http://127.0.0.1", 1}, false);
    const auto outcome = awaitTask(client.data("GET", "/events"), 300s);
    const auto error = outcome.errorAs<APIError>();
    ASSERT_TRUE(error.has_value()) << outcome.errorText();
    EXPECT_EQ(error->code, "too_large");
    EXPECT_EQ(error->message, APIError::answerTooLarge(APIClient::maxAnswerBytes).message);
    EXPECT_GT(server.bytesSent(), APIClient::maxAnswerBytes);
    expectPeakGrowthBelow(APIClient::maxAnswerBytes + margin);
}

TEST_F(HostilePeer, AnEndlessDownloadWithoutLengthFailsWithinItsCap) {
    // The body goes to disk, so memory stays far below even this cap.
    constexpr std::int64_t cap = 300'000'000;
    FloodHttpServer server({.head = FloodHttpServer::headWithoutLength("video/mp4")});
    APIClient client(server.url(QStringLiteral("/api/v1")), std::nullopt,
                     EndpointGeneration{"prof_test", "http://127.0.0.1", 1}, false);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path destination = std::filesystem::path(folder.path().toStdString()) / "clip.mp4";
    const auto outcome = awaitTask(client.download("/events/E1/clip", destination, cap), 300s);
    const auto error = outcome.errorAs<APIError>();
    ASSERT_TRUE(error.has_value()) << outcome.errorText();
    EXPECT_EQ(error->code, "too_large");
    EXPECT_EQ(error->message, APIError::tooLarge(cap).message);
    EXPECT_FALSE(std::filesystem::exists(destination));
    EXPECT_TRUE(std::filesystem::is_empty(destination.parent_path()));
    expectPeakGrowthBelow(margin);
}

TEST_F(HostilePeer, AGigabyteEventStreamLineIsDroppedWithinTheBufferCap) {
    constexpr std::int64_t lineBytes = std::int64_t{1} << 30;
    FloodHttpServer server({.head = FloodHttpServer::headWithoutLength("text/event-stream") + "data: ",
                            .fillerBytes = lineBytes,
                            .tail = "\n\ndata: after\n\n",
                            .closeWhenDone = false});
    SSEClient client;
    const QUrl url = server.url(QStringLiteral("/api/v1/events/stream"));
    client.makeRequest = [url] { return std::optional<QNetworkRequest>(QNetworkRequest(url)); };
    std::vector<SSEMessage> messages;
    client.onMessage = [&](const QString& event, const QByteArray& data) {
        messages.push_back({event, data});
    };
    client.start();
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }, 300s)) << server.bytesSent() << " bytes sent";
    client.stop();
    // The line is dropped whole; the stream goes on with the next frame (a reconnection, should the
    // connection end meanwhile, sends the same again).
    EXPECT_EQ(messages.front(), (SSEMessage{QStringLiteral("message"), "after"}));
    EXPECT_GE(server.bytesSent(), lineBytes);
    expectPeakGrowthBelow(SSEFrameBuffer::maxBytes + margin);
}

TEST_F(HostilePeer, AFastPeerOfRecordMessagesIsHeldBackWhileTheOwnerIsSlow) {
    // Every message changes a record, so none may be merged away: what is read and not yet handled
    // stays within the client's bound, and the engine waits on the connection for the rest.
    const QByteArray data(64 << 10, 'x');
    const QByteArray frame = "event: event\ndata: " + data + "\n\n";
    FloodHttpServer server(
        {.head = FloodHttpServer::headWithoutLength("text/event-stream"), .filler = frame});
    SSEClient client;
    const QUrl url = server.url(QStringLiteral("/api/v1/events/stream"));
    client.makeRequest = [url] { return std::optional<QNetworkRequest>(QNetworkRequest(url)); };
    std::int64_t handled = 0;
    std::int64_t mostAhead = 0;
    bool intact = true;
    client.onMessage = [&](const QString& event, const QByteArray& bytes) {
        intact = intact && event == QLatin1String("event") && bytes == data;
        handled += frame.size();
        mostAhead = std::max(mostAhead, server.bytesSent() - handled);
        QThread::usleep(500); // an owner far slower than the peer
    };
    client.start();
    ASSERT_TRUE(waitUntil([&] { return handled >= mebibytes(160); }, 120s)) << handled << " bytes handled";
    client.stop();
    EXPECT_TRUE(intact);
    // The outbox's bound, plus what the frame buffer, the transport and both sockets may hold.
    EXPECT_LT(mostAhead, SSEOutbox::byteCap + mebibytes(40)) << (mostAhead >> 20) << " MiB ahead";
    expectPeakGrowthBelow(SSEOutbox::byteCap + margin);
}

TEST_F(HostilePeer, TinyMessagesForAStoppedOwnerStayWithinTheOutboxBound) {
    // Each waiting message costs what it really holds, its slot, its texts and its record, so that
    // the outbox's bound is what memory holds: 100,000 of the smallest messages, as text and as
    // records, while the owner's thread takes none.
    struct Case {
        const char* what;
        QByteArray frame;
        bool records;
    };
    const Case cases[] = {
        {"one-byte messages as text", "data: x\n\n", false},
        {"empty alerts as records", "event: alert\ndata: {}\n\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(orvane::testing::resetPeakResident());
        const std::int64_t before = peakResidentBytes();
        constexpr int count = 100'000;
        FloodHttpServer server({.head = FloodHttpServer::headWithoutLength("text/event-stream"),
                                .filler = c.frame,
                                .fillerBytes = count * c.frame.size(),
                                .closeWhenDone = false});
        SSEClient client;
        const QUrl url = server.url(QStringLiteral("/api/v1/events/stream"));
        client.makeRequest = [url] { return std::optional<QNetworkRequest>(QNetworkRequest(url)); };
        int handled = 0;
        if (c.records) {
            client.onRecord = [&](const QString&, orvane::records::StreamRecord&&) { ++handled; };
        } else {
            client.onMessage = [&](const QString&, const QByteArray&) { ++handled; };
        }
        client.start();
        // The owner (this thread) runs no events: the reader fills the outbox until it is held back.
        QElapsedTimer waited;
        waited.start();
        while (client.waitingBytes() <= SSEOutbox::byteCap && waited.elapsed() < 120'000) {
            QThread::msleep(2);
        }
        const std::int64_t grown = peakResidentBytes() - before;
        ASSERT_GT(client.waitingBytes(), SSEOutbox::byteCap) << "the reader was never held back";
        if (orvane::testing::residentSizeIsMeaningful) {
            EXPECT_LT(grown, SSEOutbox::byteCap + mebibytes(16)) << (grown >> 20) << " MiB";
        }
        // Once the owner takes them, every message arrives.
        ASSERT_TRUE(waitUntil([&] { return handled == count; }, 120s)) << handled << " handled";
        client.stop();
    }
}
