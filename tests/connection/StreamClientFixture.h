#pragma once
// What the stream client tests share: the owner that hands out each connection's request and
// records the connected flags, a streamed answer, and the walk through the reconnection waits.

#include "platform/Clock.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace orvane::testing {

// What the owner of a stream client saw, on the main thread.
struct StreamOwner {
    std::vector<bool> connected;
    std::atomic<int> requestsMade{0};
    // Every time the client asked for a request, given or not.
    std::atomic<int> requestsAsked{0};
    std::atomic<bool> giveRequest{true};

    // Each connection asks for `url` with a JSON "Accept" and a 60 s time-out, and carries
    // `token` as its bearer when there is one.
    template <typename Client>
    void wireRequests(Client& client, const QUrl& url, const QByteArray& token) {
        client.makeRequest = [this, url, token]() -> std::optional<QNetworkRequest> {
            ++requestsAsked;
            if (!giveRequest) {
                return std::nullopt;
            }
            ++requestsMade;
            QNetworkRequest request(url);
            request.setTransferTimeout(60'000);
            request.setRawHeader("Accept", "application/json");
            if (!token.isEmpty()) {
                request.setRawHeader("Authorization", "Bearer " + token);
            }
            return request;
        };
        client.onConnected = [this](bool flag) { connected.push_back(flag); };
    }
};

// A 2xx answer of the head `head` (status line and headers), its body sent in `body`'s pieces.
inline ScriptedResponse streamedAnswer(const QByteArray& head, std::vector<QByteArray> body,
                                       std::chrono::milliseconds pause, int stallBefore, bool close) {
    ScriptedResponse response;
    response.chunks.push_back(head);
    for (QByteArray& chunk : body) {
        response.chunks.push_back(std::move(chunk));
    }
    response.pause = pause;
    response.stallBefore = stallBefore;
    response.closeWhenDone = close;
    return response;
}

// Whether the n-th attempt has ended, with only its reconnection left on the clock.
inline bool attemptEnded(ScriptedHttpServer& server, const StreamOwner& owner, platform::ManualClock& clock,
                         int n) {
    return waitUntil([&] {
        return server.requestCount() == n &&
               std::count(owner.connected.begin(), owner.connected.end(), false) == n &&
               clock.pendingTimers() == 1;
    });
}

// From the end of the first attempt on, lets `count` reconnections come, checking that none comes
// a moment early, and records each wait in `waits`. Run under ASSERT_NO_FATAL_FAILURE.
inline void followReconnections(ScriptedHttpServer& server, const StreamOwner& owner,
                                platform::ManualClock& clock, int count,
                                std::vector<platform::Duration>& waits) {
    using namespace std::chrono_literals;
    for (int n = 1; n <= count; ++n) {
        const platform::Duration due = clock.nextDue();
        waits.push_back(due);
        clock.advance(due - 1ms);
        // Time for an attempt that must not come yet to reach the server: one not made leaves
        // nothing to wait on.
        spinFor(20ms);
        EXPECT_EQ(server.requestCount(), n) << "reconnected early after " << n;
        clock.advance(1ms);
        ASSERT_TRUE(attemptEnded(server, owner, clock, n + 1));
    }
}

} // namespace orvane::testing
