// An engine that floods the event stream with large messages, faster than the model can take them
// in: the client's memory stays bounded, the main thread stays free for its other work, and a
// message that changes a record, sent after the flood, still arrives.

#include "EngineLinkFixture.h"
#include "support/FloodHttpServer.h"
#include "support/PeakMemory.h"
#include "support/ThreadCpuTime.h"

#include <QElapsedTimer>
#include <QTimer>

namespace orvane::app::testing {
namespace {

using orvane::testing::FloodHttpServer;
using orvane::testing::mebibytes;
using orvane::testing::peakResidentBytes;
using orvane::testing::threadCpuTime;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

// One "tracks" message of about a megabyte: many tracks with their trails, and the stars.
QByteArray bigTracksMessage() {
    QJsonArray tracks;
    for (int n = 0; n < 1600; ++n) {
        QJsonArray trail;
        for (int p = 0; p < 20; ++p) {
            trail.append(QJsonArray{0.0001 * n + 0.01 * p, 0.5 - 0.001 * p, 1718000000.25 + p});
        }
        tracks.append(QJsonObject{{"id", QStringLiteral("trk_%1").arg(n, 5, 10, QLatin1Char('0'))},
                                  {"label", "Luz em movimento"},
                                  {"state", "confirmed"},
                                  {"n_observations", 20},
                                  {"trail", trail}});
    }
    const QJsonObject stars{{"status", "ok"},
                            {"items", QJsonArray{QJsonObject{{"name", "Vega"}, {"x", 10}, {"y", 20}}}}};
    const QJsonObject data{{"frame_seq", 1}, {"tracks", tracks}, {"stars", stars}};
    return "event: tracks\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
}

using StreamFloodTest = EngineLinkFixture;

TEST_F(StreamFloodTest, AFloodOfLargeMessagesStaysBoundedAndKeepsTheMainThreadFree) {
    const QByteArray message = bigTracksMessage();
    ASSERT_GT(message.size(), 900'000);
    const QByteArray after = "event: event\ndata: {\"action\":\"created\",\"event\":{\"id\":\"evt_depois\","
                             "\"label\":\"Depois da enxurrada\"}}\n\n";
    FloodHttpServer flood({.head = FloodHttpServer::headWithoutLength("text/event-stream"),
                           .filler = message,
                           .fillerTime = 10s,
                           .tail = after,
                           .closeWhenDone = false});

    build();
    // The model's API calls go to the stand-in engine; its event stream comes from the flood.
    const QUrl url = flood.url(QStringLiteral("/api/v1/events/stream"));
    model->sse.makeRequest = [url] { return std::optional<QNetworkRequest>(QNetworkRequest(url)); };
    ASSERT_TRUE(orvane::testing::resetPeakResident());
    const std::int64_t before = peakResidentBytes();

    // The main thread's turns, seen by a short timer: the longest wait between two of its ticks,
    // on the wall clock and in the thread's own working time (which a loaded machine does not
    // stretch).
    QElapsedTimer wall;
    wall.start();
    std::int64_t lastWall = 0;
    std::chrono::nanoseconds lastCpu = threadCpuTime();
    std::int64_t longestWallMs = 0;
    std::chrono::nanoseconds longestCpu{0};
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const std::int64_t nowWall = wall.elapsed();
        const std::chrono::nanoseconds nowCpu = threadCpuTime();
        longestWallMs = std::max(longestWallMs, nowWall - lastWall);
        longestCpu = std::max(longestCpu, nowCpu - lastCpu);
        lastWall = nowWall;
        lastCpu = nowCpu;
        ++ticks;
    });
    int tracksHandled = 0;
    model->sse.onMessage = [&, handle = model->sse.onMessage](const QString& event, const QByteArray& data) {
        tracksHandled += event == QLatin1String("tracks") ? 1 : 0;
        handle(event, data);
    };
    ticker.start();

    platform::detach(model->connect());
    ASSERT_TRUE(waitUntil([&] { return model->event("evt_depois").has_value(); }, 120s))
        << flood.bytesSent() << " bytes sent, " << tracksHandled << " tracks messages handled";
    ticker.stop();

    const std::int64_t sent = flood.bytesSent();
    EXPECT_GT(sent, 10 * message.size()) << "the flood was not a flood";
    EXPECT_GT(tracksHandled, 0);
    EXPECT_EQ(model->lastStars.peek().value_or(records::OverlayStars{}).status, "ok");
    // An instrumented build decodes several times slower, so its turns are fewer and longer; it still
    // may not block the loop for long.
    EXPECT_GT(ticks, orvane::testing::instrumentedBuild ? 25 : 100);
    const std::chrono::milliseconds longestTurn = orvane::testing::instrumentedBuild ? 400ms : 100ms;
    EXPECT_LT(longestCpu, longestTurn)
        << "longest tick gap: " << longestWallMs << " ms on the wall clock, "
        << std::chrono::duration_cast<std::chrono::milliseconds>(longestCpu).count()
        << " ms of the main thread's time";
    if (orvane::testing::residentSizeIsMeaningful) {
        EXPECT_LT(peakResidentBytes() - before, mebibytes(100))
            << ((peakResidentBytes() - before) >> 20) << " MiB more at the peak, " << (sent >> 20)
            << " MiB sent";
    }
}

} // namespace
} // namespace orvane::app::testing
