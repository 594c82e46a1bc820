// The event-stream client against the stand-in engine.

#include "connection/APIClient.h"
#include "connection/SSEClient.h"
#include "connection/SSEFraming.h"
#include "connection/StreamEndpoint.h"
#include "support/StandInEngine.h"
#include "support/WaitUntil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using orvane::connection::APIClient;
using orvane::connection::EndpointGeneration;
using orvane::connection::PublishedStreamEndpoint;
using orvane::connection::SSEClient;
using orvane::connection::SSEMessage;
using orvane::connection::StreamEndpoint;
using orvane::testing::StandInEngine;
using orvane::testing::waitUntil;

namespace {

const QStringList messageKinds = {"state", "tracks", "event", "clip", "analysis", "narrator", "alert"};

struct StreamWatcher {
    PublishedStreamEndpoint endpoint;
    std::vector<SSEMessage> messages;
    std::vector<bool> connected;

    void wire(SSEClient& client) {
        client.makeRequest = [this]() -> std::optional<QNetworkRequest> {
            const auto snapshot = endpoint.current();
            if (!snapshot) {
                return std::nullopt;
            }
            return snapshot->request("/events/stream");
        };
        client.onMessage = [this](const QString& event, const QByteArray& data) {
            messages.push_back({event, data});
        };
        client.onConnected = [this](bool flag) { connected.push_back(flag); };
    }

    // Whether a message named `event` arrived whose JSON object has `marker` as its "marker".
    bool received(const QString& event, const QString& marker) const {
        return std::any_of(messages.begin(), messages.end(), [&](const SSEMessage& m) {
            return m.event == event &&
                   QJsonDocument::fromJson(m.data).object().value("marker").toString() == marker;
        });
    }
};

// Sends one stream message through the engine's test control once a stream is listening.
bool sendMessage(const StandInEngine& engine, const QString& event, const QString& marker) {
    const QByteArray body =
        QJsonDocument(QJsonObject{{"event", event}, {"data", QJsonObject{{"marker", marker}}}})
            .toJson(QJsonDocument::Compact);
    return waitUntil([&] {
        const auto reply = engine.request("POST", "/_test/emit", body);
        return reply.status == 200 &&
               QJsonDocument::fromJson(reply.body).object().value("subscribers").toInt() > 0;
    });
}

TEST(SSEClientAgainstStandIn, DeliversEveryMessageKindAndReconnectsAfterARestart) {
    StandInEngine engine;
    ASSERT_TRUE(engine.start()) << engine.failure().toStdString();
    SSEClient client;
    StreamWatcher watcher;
    const APIClient api(engine.apiUrl(), std::nullopt,
                        EndpointGeneration{"prof_local", engine.origin().toStdString(), 1}, false);
    watcher.endpoint.publish(StreamEndpoint::of(api));
    watcher.wire(client);
    client.start();

    ASSERT_TRUE(waitUntil([&] { return watcher.connected == std::vector<bool>{true}; }, 30s));
    // The engine opens every stream with its state. When the engine sends a newer snapshot before the
    // main thread has taken the first, the newer one takes its place behind the track sets read since.
    const auto firstState = [&] {
        return std::find_if(watcher.messages.begin(), watcher.messages.end(),
                            [](const SSEMessage& m) { return m.event == QLatin1String("state"); });
    };
    ASSERT_TRUE(waitUntil([&] { return firstState() != watcher.messages.end(); }));
    EXPECT_TRUE(QJsonDocument::fromJson(firstState()->data).isObject());

    const std::size_t sentFrom = watcher.messages.size();
    for (const QString& kind : messageKinds) {
        ASSERT_TRUE(sendMessage(engine, kind, "first-" + kind));
    }
    // State snapshots and track sets keep only their newest copy when several wait for the main
    // thread: one the engine sends on its own may stand in for the test's. Every other kind arrives as
    // it was sent.
    const auto arrived = [&](const QString& kind) {
        if (watcher.received(kind, "first-" + kind)) {
            return true;
        }
        if (kind != QLatin1String("state") && kind != QLatin1String("tracks")) {
            return false;
        }
        return std::any_of(watcher.messages.begin() + static_cast<std::ptrdiff_t>(sentFrom),
                           watcher.messages.end(), [&](const SSEMessage& m) { return m.event == kind; });
    };
    for (const QString& kind : messageKinds) {
        EXPECT_TRUE(waitUntil([&] { return arrived(kind); })) << kind.toStdString();
    }

    ASSERT_TRUE(engine.restart()) << engine.failure().toStdString();
    ASSERT_TRUE(waitUntil([&] { return watcher.connected.size() >= 3 && watcher.connected.back(); }, 30s));
    EXPECT_FALSE(watcher.connected[1]);
    ASSERT_TRUE(sendMessage(engine, "alert", "after-restart"));
    EXPECT_TRUE(waitUntil([&] { return watcher.received("alert", "after-restart"); }));
}

} // namespace
