#include "StreamClientFixture.h"
#include "connection/SSEClient.h"
#include "connection/SSEFraming.h"
#include "platform/Clock.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <utility>

using namespace std::chrono_literals;
using orvane::connection::SSEClient;
using orvane::connection::SSEMessage;
using orvane::platform::Duration;
using orvane::platform::ManualClock;
using orvane::testing::attemptEnded;
using orvane::testing::followReconnections;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;
using orvane::testing::streamedAnswer;
using orvane::testing::StreamOwner;
using orvane::testing::waitUntil;

namespace {

// What the owner of the client saw, on the main thread.
struct Owner : StreamOwner {
    std::vector<SSEMessage> messages;

    void wire(SSEClient& client, const QUrl& url, const QByteArray& token = "T0k3n") {
        wireRequests(client, url, token);
        client.onMessage = [this](const QString& event, const QByteArray& data) {
            messages.push_back({event, data});
        };
    }
};

ScriptedResponse streamAnswer(std::vector<QByteArray> body, int stallBefore = -1, bool close = true) {
    return streamedAnswer("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                          "Connection: close\r\n\r\n",
                          std::move(body), 5ms, stallBefore, close);
}

SSEMessage sseMessage(const char* event, const char* data) {
    return SSEMessage{QString::fromUtf8(event), data};
}

TEST(SSEClient, DeliversFramesSplitAcrossChunksInOrderAndSendsStreamHeaders) {
    ManualClock clock;
    ScriptedHttpServer server;
    server.start();
    server.enqueue(streamAnswer({"event: sta", "te\ndata: {\"a\":1}\n", "\n: keep-alive\n\ndata: x\r\n\r",
                                 "\nevent: alert\ndata: one\ndata: two\n\nevent: tracks\n"}));
    SSEClient client(clock);
    Owner owner;
    owner.wire(client, server.url("/api/v1/events/stream"));
    client.start();

    ASSERT_TRUE(waitUntil([&] { return owner.connected.size() == 2; }));
    EXPECT_EQ(owner.messages,
              (std::vector<SSEMessage>{sseMessage("state", "{\"a\":1}"), sseMessage("message", "x"),
                                       sseMessage("alert", "one\ntwo")}));
    EXPECT_EQ(owner.connected, (std::vector<bool>{true, false}));

    ASSERT_EQ(server.requestCount(), 1);
    const auto& request = server.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/api/v1/events/stream");
    EXPECT_EQ(request.header("Accept"), "text/event-stream");
    EXPECT_EQ(request.header("Cache-Control"), "no-cache");
    EXPECT_EQ(request.header("Authorization"), "Bearer T0k3n");
    EXPECT_FALSE(request.hasHeader("Cookie"));
}

TEST(SSEClient, MessageReadJustBeforeTheEndIsStillDelivered) {
    ManualClock clock;
    ScriptedHttpServer server;
    server.start();
    int answered = 0;
    server.setHandler([&](const auto&) {
        ++answered;
        // The message and the end of the stream arrive together.
        ScriptedResponse response = streamAnswer({});
        response.chunks[0] += "event: clip\ndata: " + QByteArray::number(answered) + "\n\n";
        return response;
    });
    SSEClient client(clock);
    Owner owner;
    owner.wire(client, server.url("/api/v1/events/stream"));
    client.start();
    for (int n = 1; n <= 10; ++n) {
        ASSERT_TRUE(
            waitUntil([&] { return owner.connected.size() == 2u * n && clock.pendingTimers() == 1; }));
        // The connection's one message came before its end was reported.
        ASSERT_EQ(owner.messages.size(), std::size_t(n));
        EXPECT_EQ(clock.nextDue(), 1s);
        clock.advance(1s);
    }
    // One message per connection, in the order the answers were numbered. The numbers are the
    // server's count of requests, which may skip one where the network layer sent a request again
    // on a fresh socket.
    int last = 0;
    for (const SSEMessage& message : owner.messages) {
        EXPECT_EQ(message.event, "clip");
        const int number = message.data.toInt();
        EXPECT_GT(number, last) << message.data.constData();
        last = number;
    }
}

// With a record handler, the client's own thread reads each message: the owner's thread gets
// records only, in order, and nothing of a message that is unknown or does not read.
TEST(SSEClient, ReadsMessagesIntoRecordsOnItsOwnThreadWhenAsked) {
    ManualClock clock;
    ScriptedHttpServer server;
    server.start();
    server.enqueue(
        streamAnswer({"event: narrator\ndata: {\"text\":\"Um\"}\n\nevent: outro\ndata: {}\n\n",
                      "event: alert\ndata: sem json\n\nevent: event\ndata: {\"event\":{\"id\":\"e1\"}}\n\n",
                      "event: narrator\ndata: {\"text\":\"Dois\"}\n\n"}));
    SSEClient client(clock);
    Owner owner;
    owner.wire(client, server.url("/api/v1/events/stream"));
    int rawMessages = 0;
    client.onMessage = [&](const QString&, const QByteArray&) { ++rawMessages; };
    std::vector<std::string> read;
    client.onRecord = [&](const QString& event, orvane::records::StreamRecord&& record) {
        if (const auto* line = std::get_if<orvane::records::NarratorMessage>(&record)) {
            read.push_back(event.toStdString() + ":" + line->text.value_or(""));
        } else if (const auto* envelope = std::get_if<orvane::records::EventEnvelope>(&record)) {
            read.push_back(event.toStdString() + ":" + (envelope->event ? envelope->event->id : ""));
        } else {
            read.push_back(event.toStdString() + ":?");
        }
    };
    client.start();

    ASSERT_TRUE(waitUntil([&] { return owner.connected.size() == 2; }));
    EXPECT_EQ(read, (std::vector<std::string>{"narrator:Um", "event:e1", "narrator:Dois"}));
    EXPECT_EQ(rawMessages, 0);
}

// Thousands of alerts and narrator lines at once are handed over and taken in batches: each
// reaches the owner, in order, and a stop from inside a handler drops the rest of the connection's
// messages, also those already taken with the one being handled.
TEST(SSEClient, AFloodOfSmallRecordsArrivesInOrderUntilAHandlerStops) {
    ManualClock clock;
    ScriptedHttpServer server;
    server.start();
    constexpr int count = 5'000;
    constexpr int stopAt = 3'001;
    QByteArray flood;
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (i % 100 == 7) {
            flood += "event: narrator\ndata: {\"text\":\"linha " + n + "\"}\n\n";
            expected.push_back("narrator " + n.toStdString());
        } else {
            // Empty alerts between them change nothing, but still come through.
            flood += i % 3 == 0 ? QByteArray("event: alert\ndata: {}\n\n")
                                : "event: alert\ndata: {\"code\":\"" + n + "\"}\n\n";
            expected.push_back(i % 3 == 0 ? "alert" : "alert " + n.toStdString());
        }
    }
    expected.resize(stopAt);
    expected.push_back("alert depois");
    server.enqueue(streamAnswer({flood}, -1, false));
    server.enqueue(streamAnswer({"event: alert\ndata: {\"code\":\"depois\"}\n\n"}, -1, false));
    SSEClient client(clock);
    Owner owner;
    owner.wire(client, server.url("/api/v1/events/stream"));
    std::vector<std::string> read;
    client.onRecord = [&](const QString& event, orvane::records::StreamRecord&& record) {
        std::string seen = event.toStdString();
        if (const auto* alert = std::get_if<orvane::records::AlertMessage>(&record)) {
            seen += alert->code ? " " + *alert->code : "";
        } else if (const auto* line = std::get_if<orvane::records::NarratorMessage>(&record)) {
            seen += " " + line->text.value_or("").substr(std::string("linha ").size());
        }
        read.push_back(seen);
        if (read.size() == std::size_t(stopAt)) {
            client.stop();
            client.start();
        }
    };
    client.start();

    ASSERT_TRUE(waitUntil([&] { return !read.empty() && read.back() == "alert depois"; }));
    EXPECT_EQ(read, expected);
}

// Runs `onDestroy` when the value that was not moved from is destroyed.
struct Parting {
    explicit Parting(std::function<void()> call)
        : onDestroy(std::move(call)) {}
    Parting(Parting&& other) noexcept
        : onDestroy(std::exchange(other.onDestroy, nullptr)) {}
    ~Parting() {
        if (onDestroy) {
            onDestroy();
        }
    }
    std::function<void()> onDestroy;
};

TEST(SSEClient, DiscardedValuesAreDestroyedOnItsOwnThreadWithinABacklog) {
    ManualClock clock;
    SSEClient client(clock);
    std::mutex lock;
    std::vector<std::thread::id> destroyedOn;
    const auto note = [&] {
        const std::lock_guard guard(lock);
        destroyedOn.push_back(std::this_thread::get_id());
    };
    const auto destroyed = [&] {
        const std::lock_guard guard(lock);
        return destroyedOn;
    };
    // The first value holds the client's thread until it is let go.
    std::atomic<bool> holding = false;
    std::atomic<bool> letGo = false;
    client.discard(Parting([&] {
        holding = true;
        while (!letGo) {
            std::this_thread::sleep_for(1ms);
        }
        note();
    }));
    ASSERT_TRUE(waitUntil([&] { return holding.load(); }));
    for (int n = 0; n < SSEClient::discardBacklog; ++n) {
        client.discard(Parting(note));
    }
    EXPECT_EQ(client.discardsWaiting(), SSEClient::discardBacklog);
    EXPECT_TRUE(destroyed().empty());

    // Past the backlog a value is destroyed at once, here.
    client.discard(Parting(note));
    EXPECT_EQ(destroyed(), std::vector<std::thread::id>{std::this_thread::get_id()});

    letGo = true;
    ASSERT_TRUE(waitUntil([&] { return destroyed().size() == std::size_t(SSEClient::discardBacklog) + 2; }));
    const std::vector<std::thread::id> all = destroyed();
    EXPECT_EQ(std::count(all.begin(), all.end(), std::this_thread::get_id()), 1);
    EXPECT_EQ(client.discardsWaiting(), 0);
}

TEST(SSEClient, SilentConnectionEndsAfter60sWithoutData) {
    ManualClock clock;
    ScriptedHttpServer server;
    server.start();
    server.enqueue(streamAnswer({"data: ping\n\n"}, /*stallBefore=*/1, /*close=*/false));
    SSEClient client(clock);
    Owner owner;
    owner.wire(client, server.url("/api/v1/events/stream"));
    client.start();
    ASSERT_TRUE(waitUntil([&] { return owner.connected.size() == 1 && server.stalledCount() == 1; }));

    // Data after 30 s moves the limit: the connection survives the 60th second.
    clock.advance(30s);
    server.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return owner.messages.size() == 1; }));
    clock.advance(30s);
    // The stream's thread looked at the silence when its timer fired and, finding 30 s of it, waits
    // the 30 s left; a connection it ended would wait 1 s to try again instead.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() == 1 && clock.nextDue() == 30s; }));
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(owner.connected, (std::vector<bool>{true}));

    clock.advance(30s);
    ASSERT_TRUE(waitUntil([&] { return owner.connected.size() == 2; }));
    EXPECT_EQ(owner.connected, (std::vector<bool>{true, false}));
    ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() == 1; }));
    EXPECT_EQ(clock.nextDue(), 1s);
}

} // namespace
