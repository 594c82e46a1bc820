// What the event stream and the live preview do alike as connections come and go: the waits
// between attempts, nothing delivered once stopped, redirects, and no connection without a request.
// One typed suite, run for each client.

#include "StreamClientFixture.h"
#include "connection/PreviewStream.h"
#include "connection/SSEClient.h"
#include "platform/Clock.h"
#include "platform/JpegSamples.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <type_traits>
#include <vector>

using namespace std::chrono_literals;
using orvane::platform::Duration;
using orvane::platform::ManualClock;
using orvane::testing::ScriptedResponse;

namespace {

// The event stream: each item a message whose data is its number.
struct EventStream {
    using Client = orvane::connection::SSEClient;
    static constexpr const char* path = "/api/v1/events/stream";
    static constexpr const char* movedPath = "/api/v1/events/moved";
    static constexpr const char* acceptAfterRedirect = "text/event-stream";
    static std::vector<Duration> backoff() { return {1s, 2s, 4s, 8s, 16s, 30s, 30s}; }

    static ScriptedResponse answer(const std::vector<int>& items, int stallBefore, bool close) {
        std::vector<QByteArray> body;
        for (const int n : items) {
            body.push_back("data: " + QByteArray::number(n) + "\n\n");
        }
        return orvane::testing::streamedAnswer(
            "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
            "Connection: close\r\n\r\n",
            std::move(body), 5ms, stallBefore, close);
    }
    // A refused answer, whose body would read as item 9.
    static ScriptedResponse refused() {
        return ScriptedResponse::http(401, "data: 9\n\n", "text/event-stream");
    }
    static void onItems(Client& client, std::vector<int>& into) {
        client.onMessage = [&into](const QString&, const QByteArray& data) { into.push_back(data.toInt()); };
    }
    // The stream's thread has handed the owner something (a connected flag or a message), which
    // waits in the outbox while the owner's thread is busy.
    static bool handedOver(const Client& client) { return client.waitingBytes() > 0; }
};

// The live preview: each item a JPEG part whose sequence number is its number.
struct LivePreview {
    using Client = orvane::connection::PreviewStream;
    static constexpr const char* path = "/api/v1/preview.mjpeg";
    static constexpr const char* movedPath = "/api/v1/preview-moved.mjpeg";
    static constexpr const char* acceptAfterRedirect = nullptr;
    static std::vector<Duration> backoff() { return {1s, 2s, 4s, 8s, 15s, 15s, 15s}; }

    static QByteArray part(int seq) {
        static const QByteArray jpeg = orvane::testing::encodeJpeg(orvane::testing::quadrants(48, 24));
        return "--qorframe\r\nContent-Type: image/jpeg\r\ncontent-length: " +
               QByteArray::number(jpeg.size()) + "\r\nx-frame-seq: " + QByteArray::number(seq) + "\r\n\r\n" +
               jpeg + "\r\n";
    }
    static ScriptedResponse answer(const std::vector<int>& items, int stallBefore, bool close) {
        std::vector<QByteArray> body;
        for (const int n : items) {
            body.push_back(part(n));
        }
        ScriptedResponse response = orvane::testing::streamedAnswer(
            "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=qorframe\r\n"
            "Cache-Control: no-cache\r\nConnection: close\r\n\r\n",
            std::move(body), 30ms, stallBefore, close);
        if (stallBefore == 0 && response.chunks.size() > 1) {
            // Held before its head, the answer comes with its first part at once: the part read
            // (what `handedOver` can see) tells that the head was read, and its flag handed over.
            response.chunks[0] += response.chunks[1];
            response.chunks.erase(response.chunks.begin() + 1);
        }
        return response;
    }
    static ScriptedResponse refused() {
        return ScriptedResponse::http(503, part(9), "multipart/x-mixed-replace; boundary=qorframe");
    }
    static void onItems(Client& client, std::vector<int>& into) {
        client.onFrame = [&into](const orvane::connection::PreviewFrame& frame,
                                 const orvane::connection::PreviewCarry&) { into.push_back(int(frame.seq)); };
    }
    // The stream's thread has read a part, and so the answer's head before it (whose connected flag
    // it hands over first).
    static bool handedOver(const Client& client) { return client.partsRead() >= 1; }
};

// A client of one kind on its own clock and server, wired to an owner.
template <typename Kind>
struct StreamRig {
    ManualClock clock;
    orvane::testing::ScriptedHttpServer server;
    typename Kind::Client client{clock};
    orvane::testing::StreamOwner owner;
    std::vector<int> items;

    explicit StreamRig(const QByteArray& token = "T0k3n") {
        server.start();
        owner.wireRequests(client, server.url(Kind::path), token);
        Kind::onItems(client, items);
    }
    bool ended(int n) { return orvane::testing::attemptEnded(server, owner, clock, n); }
};

template <typename Kind>
class StreamReconnection : public ::testing::Test {};

using StreamKinds = ::testing::Types<EventStream, LivePreview>;
class StreamKindNames {
public:
    template <typename Kind>
    static std::string GetName(int) {
        return std::is_same_v<Kind, EventStream> ? "EventStream" : "LivePreview";
    }
};
TYPED_TEST_SUITE(StreamReconnection, StreamKinds, StreamKindNames);

TYPED_TEST(StreamReconnection, BacksOffWhileAnswersAreRefusedAndResetsOnStartAnd2xx) {
    StreamRig<TypeParam> rig;
    std::atomic<bool> accept{false};
    rig.server.setHandler(
        [&](const auto&) { return accept ? TypeParam::answer({1}, -1, false) : TypeParam::refused(); });

    rig.client.start();
    ASSERT_TRUE(rig.ended(1));
    std::vector<Duration> waits;
    ASSERT_NO_FATAL_FAILURE(orvane::testing::followReconnections(rig.server, rig.owner, rig.clock, 7, waits));
    EXPECT_EQ(waits, TypeParam::backoff());
    EXPECT_EQ(rig.owner.connected, std::vector<bool>(8, false));
    EXPECT_TRUE(rig.items.empty()) << "a refused answer's body is never read";

    // start() sets the wait back to 1 s.
    rig.client.start();
    ASSERT_TRUE(rig.ended(9));
    EXPECT_EQ(rig.clock.nextDue(), 1s);
    rig.clock.advance(1s);
    ASSERT_TRUE(rig.ended(10));
    EXPECT_EQ(rig.clock.nextDue(), 2s);

    // So does a 2xx answer: after that stream ends the next attempt comes after 1 s. The answer
    // stays open until its item is in, since what a connection posted may be dropped once it ends.
    accept = true;
    rig.clock.advance(2s);
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return !rig.items.empty(); }));
    EXPECT_EQ(rig.owner.connected.back(), true);
    rig.server.dropConnections();
    ASSERT_TRUE(rig.ended(11));
    EXPECT_EQ(rig.clock.nextDue(), 1s);
    EXPECT_EQ(rig.items, std::vector<int>{1});
    EXPECT_EQ(std::vector<bool>(rig.owner.connected.end() - 2, rig.owner.connected.end()),
              (std::vector<bool>{true, false}));
}

TYPED_TEST(StreamReconnection, NothingPostedBeforeStopIsDeliveredAfterIt) {
    struct Case {
        const char* name;
        int stallBefore; // 0: before the answer's head; 1: before the item
        bool stop;
    };
    for (const Case c : {Case{"item, stopped", 1, true}, Case{"item, left running", 1, false},
                         Case{"connected flag, stopped", 0, true}}) {
        SCOPED_TRACE(c.name);
        StreamRig<TypeParam> rig;
        rig.server.enqueue(TypeParam::answer({7}, c.stallBefore, /*close=*/false));
        rig.client.start();
        ASSERT_TRUE(orvane::testing::waitUntil([&] {
            return rig.server.stalledCount() == 1 && rig.owner.connected.size() == std::size_t(c.stallBefore);
        }));

        rig.server.releaseStalled();
        // The main thread stays busy while the client's thread reads the bytes and posts them.
        ASSERT_TRUE(orvane::testing::busyUntil([&] { return TypeParam::handedOver(rig.client); }));
        if (c.stop) {
            rig.client.stop();
            // The client's thread lets go of its connection's timers once it has seen the stop;
            // by then what it posted before is at hand.
            ASSERT_TRUE(orvane::testing::waitUntil([&] { return rig.clock.pendingTimers() == 0; }))
                << "no attempt is left on the clock";
            ASSERT_TRUE(orvane::testing::settle());
            EXPECT_TRUE(rig.items.empty());
            // Stopping reports nothing: the owner's flag stays as it was.
            EXPECT_EQ(rig.owner.connected, std::vector<bool>(std::size_t(c.stallBefore), true));
        } else {
            ASSERT_TRUE(orvane::testing::waitUntil([&] { return !rig.items.empty(); }));
            EXPECT_EQ(rig.items, std::vector<int>{7});
        }
    }
}

TYPED_TEST(StreamReconnection, FollowsARedirectOnlyWithinItsOriginAndWithoutAToken) {
    struct Case {
        const char* name;
        bool token;
        bool otherOrigin;
        bool followed;
    };
    for (const Case c : {Case{"same origin, no token", false, false, true},
                         Case{"same origin, with a token", true, false, false},
                         Case{"other origin, no token", false, true, false}}) {
        SCOPED_TRACE(c.name);
        StreamRig<TypeParam> rig(c.token ? "T0k3n" : "");
        orvane::testing::ScriptedHttpServer other;
        other.start();
        const QUrl target = (c.otherOrigin ? other : rig.server).url(TypeParam::movedPath);
        rig.server.enqueue(
            ScriptedResponse::http(302, "", "text/plain", {"Location: " + target.toEncoded()}));
        rig.server.enqueue(TypeParam::answer({3}, -1, false));
        other.enqueue(TypeParam::answer({4}, -1, false));
        rig.client.start();
        if (c.followed) {
            ASSERT_TRUE(orvane::testing::waitUntil([&] { return rig.items.size() == 1; }));
            EXPECT_EQ(rig.items, std::vector<int>{3});
            EXPECT_EQ(rig.owner.connected, (std::vector<bool>{true}));
            ASSERT_EQ(rig.server.requestCount(), 2);
            EXPECT_EQ(rig.server.requests()[1].path, TypeParam::movedPath);
            if (TypeParam::acceptAfterRedirect != nullptr) {
                EXPECT_EQ(rig.server.requests()[1].header("Accept"), TypeParam::acceptAfterRedirect);
            }
        } else {
            // A refused redirect is a failed connection: the next attempt waits 1 s.
            ASSERT_TRUE(orvane::testing::waitUntil([&] {
                return rig.owner.connected == std::vector<bool>{false} && rig.clock.pendingTimers() == 1;
            }));
            EXPECT_EQ(rig.clock.nextDue(), 1s);
            EXPECT_TRUE(rig.items.empty());
            EXPECT_EQ(rig.server.requestCount(), 1);
            EXPECT_EQ(other.requestCount(), 0);
        }
    }
}

TYPED_TEST(StreamReconnection, NoRequestMeansNoConnectionAndNoRetryUntilStart) {
    StreamRig<TypeParam> rig;
    rig.server.setHandler([](const auto&) { return TypeParam::answer({}, -1, false); });
    rig.owner.giveRequest = false;
    // The client's thread takes the starts in turn: once it asked for the second request, it is
    // done with the first start.
    rig.client.start();
    rig.client.start();
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return rig.owner.requestsAsked == 2; }));
    EXPECT_EQ(rig.clock.pendingTimers(), 0u);
    rig.clock.advance(120s);

    // A retry the clock started would ask for a request before the start below does.
    rig.owner.giveRequest = true;
    rig.client.start();
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return rig.owner.connected == std::vector<bool>{true}; }));
    EXPECT_EQ(rig.owner.requestsAsked, 3);
    EXPECT_EQ(rig.server.requestCount(), 1) << "the first connection is the start's with a request";
}

} // namespace
