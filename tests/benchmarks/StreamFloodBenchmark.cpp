// The main thread while an engine floods the event stream with heavy messages: "tracks" messages of
// about a megabyte, then "event" upserts whose label is a megabyte of text, each for a few seconds,
// faster than the model takes them in. The model is linked to the stand-in engine for its API calls;
// its event stream comes from a flood server, and the event catalog is shown (offscreen) so that the
// upserted events are laid out as the application lays them out. A 10 ms timer on the main thread
// measures each turn of the loop: the longest gap between two of its ticks on the wall clock and in
// the thread's own working time. Then the time the message sent after the flood took to arrive.
// Then floods of one-byte messages (which the model does not read: the stream's thread drops them)
// and of empty alerts (read into records and handed to the model, which finds nothing to do): the
// time the message after the alerts took, as a multiple of its time after the one-byte messages.
// Last, one-byte messages (as text) and empty alerts (as records) as fast as they can be read while
// the owner's thread takes none: what the process's peak rises by until the reader is held back.
// Run: build/tests/benchmarks/bench_stream_flood [seconds per flood, default 6]

#include "app-model/AppModel.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "connection/RemoteImageStore.h"
#include "connection/SSEClient.h"
#include "events/EventCatalogView.h"
#include "events/EventParts.h"
#include "platform/Async.h"
#include "support/FloodHttpServer.h"
#include "support/FloodMessages.h"
#include "support/PeakMemory.h"
#include "support/StandInEngine.h"
#include "support/ThreadCpuTime.h"
#include "support/WaitUntil.h"
#include "widgets/AppStyle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <cstdio>

using namespace std::chrono_literals;
using namespace orvane;
using orvane::testing::FloodHttpServer;
using orvane::testing::StandInEngine;

namespace {

struct Figures {
    std::int64_t longestWallMs = 0;
    std::chrono::nanoseconds longestCpu{0};
    int ticks = 0;
    std::int64_t afterMs = -1;
    std::int64_t sent = 0;
};

Figures flood(app::AppModel& model, const QByteArray& message, std::chrono::seconds length, const char* id) {
    const QByteArray after = "event: event\ndata: {\"action\":\"created\",\"event\":{\"id\":\"" +
                             QByteArray(id) + "\",\"label\":\"Depois da enxurrada\"}}\n\n";
    FloodHttpServer server({.head = FloodHttpServer::headWithoutLength("text/event-stream"),
                            .filler = message,
                            .fillerTime = length,
                            .tail = after,
                            .closeWhenDone = false});
    model.sse.stop();
    const QUrl url = server.url(QStringLiteral("/api/v1/events/stream"));
    model.sse.makeRequest = [url] { return std::optional<QNetworkRequest>(QNetworkRequest(url)); };

    Figures figures;
    QElapsedTimer wall;
    wall.start();
    std::int64_t lastWall = 0;
    std::chrono::nanoseconds lastCpu = orvane::testing::threadCpuTime();
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const std::int64_t nowWall = wall.elapsed();
        const std::chrono::nanoseconds nowCpu = orvane::testing::threadCpuTime();
        figures.longestWallMs = std::max(figures.longestWallMs, nowWall - lastWall);
        figures.longestCpu = std::max(figures.longestCpu, nowCpu - lastCpu);
        lastWall = nowWall;
        lastCpu = nowCpu;
        ++figures.ticks;
    });
    ticker.start();
    model.sse.start();
    const std::string wanted(id);
    if (orvane::testing::waitUntil([&] { return model.event(wanted).has_value(); }, 120s)) {
        figures.afterMs = wall.elapsed() - std::chrono::milliseconds(length).count();
    }
    ticker.stop();
    figures.sent = server.bytesSent();
    model.sse.stop();
    // The stopped stream's thread ends before the next flood is measured.
    orvane::testing::spinFor(200ms);
    return figures;
}

// A stream of `frame` repeated while this thread runs no events (the owner takes nothing), until
// the outbox holds the reader back; the rise of the peak resident size meanwhile.
void stoppedOwner(const char* name, const QByteArray& frame, bool records) {
    FloodHttpServer server({.head = FloodHttpServer::headWithoutLength("text/event-stream"),
                            .filler = frame,
                            .closeWhenDone = false});
    connection::SSEClient client;
    const QUrl url = server.url(QStringLiteral("/api/v1/events/stream"));
    client.makeRequest = [url] { return std::optional<QNetworkRequest>(QNetworkRequest(url)); };
    if (records) {
        client.onRecord = [](const QString&, records::StreamRecord&&) {};
    } else {
        client.onMessage = [](const QString&, const QByteArray&) {};
    }
    orvane::testing::resetPeakResident();
    const std::int64_t before = orvane::testing::peakResidentBytes();
    client.start();
    QElapsedTimer waited;
    waited.start();
    while (client.waitingBytes() <= connection::SSEOutbox::byteCap && waited.elapsed() < 60'000) {
        QThread::msleep(2);
    }
    // What the transport still takes in once the reader is held.
    QThread::msleep(500);
    const std::int64_t rise = orvane::testing::peakResidentBytes() - before;
    std::printf("%s, owner stopped: %lld messages sent, %.1f MB waiting as counted, after %lld ms  peak "
                "rise %.1f MB\n",
                name, static_cast<long long>(server.bytesSent() / frame.size()),
                double(client.waitingBytes()) / 1048576.0, static_cast<long long>(waited.elapsed()),
                double(rise) / 1048576.0);
    client.stop();
    // The stopped stream's thread ends before the next flood is measured.
    orvane::testing::spinFor(200ms);
}

// `frame` repeated, so that the server writes many messages at a time.
QByteArray repeated(const QByteArray& frame, int times) {
    QByteArray block;
    block.reserve(frame.size() * times);
    for (int i = 0; i < times; ++i) {
        block.append(frame);
    }
    return block;
}

void print(const char* name, const Figures& figures) {
    std::printf("%-16s sent %6.1f MB  ticks %5d  longest turn: %6.1f ms of its own time, %6lld ms on the "
                "wall  message after the flood: %lld ms after its end\n",
                name, double(figures.sent) / 1e6, figures.ticks, double(figures.longestCpu.count()) / 1e6,
                static_cast<long long>(figures.longestWallMs), static_cast<long long>(figures.afterMs));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orvane::widgets::AppStyle::apply();
    const std::chrono::seconds length(argc > 1 ? std::max(1, std::atoi(argv[1])) : 6);

    StandInEngine::Options options;
    options.testControl = false;
    StandInEngine engine(options);
    if (!engine.start()) {
        std::fprintf(stderr, "the stand-in engine did not start: %s\n", qPrintable(engine.failure()));
        return 1;
    }
    auto defaults = std::make_shared<connection::MemoryKeyValueStore>();
    auto tokens = std::make_shared<connection::MemoryTokenStore>();
    auto store =
        std::make_unique<connection::ProcessorStore>(defaults, tokens, engine.origin().toStdString());
    app::AppModel model(std::move(store), app::AppModel::Services{.defaults = defaults});
    platform::detach(model.connect());
    if (!orvane::testing::waitUntil([&] { return !model.catalog.events.peek().empty(); }, 30s)) {
        std::fprintf(stderr, "no events arrived\n");
        return 1;
    }
    connection::RemoteImageStore images;
    events::EventCatalogView view(events::catalogParts(model.view()), images);
    view.resize(1440, 900);
    view.show();
    // A second for the shown view's first paints and loads, so that the floods measure only themselves.
    orvane::testing::spinFor(1s);

    print("tracks (1 MB)", flood(model, orvane::testing::bigTracksMessage(), length, "evt_depois_trilhas"));
    print("event (1 MB)", flood(model, orvane::testing::bigEventMessage(), length, "evt_depois_eventos"));
    const Figures bytes = flood(model, repeated("data: x\n\n", 4000), length, "evt_depois_bytes");
    print("one-byte", bytes);
    const Figures alerts =
        flood(model, repeated("event: alert\ndata: {}\n\n", 2000), length, "evt_depois_alertas");
    print("empty alerts", alerts);
    std::printf(
        "empty alerts: the message after the flood %.2f times as late as after the one-byte messages\n",
        double(alerts.afterMs) / double(std::max<std::int64_t>(1, bytes.afterMs)));
    std::printf("peak resident: %.1f MB\n", double(orvane::testing::peakResidentBytes()) / 1048576.0);
    model.sse.stop();
    // The stopped stream's thread ends before the next flood is measured.
    orvane::testing::spinFor(200ms);
    stoppedOwner("one-byte messages", "data: x\n\n", false);
    stoppedOwner("empty alerts", "event: alert\ndata: {}\n\n", true);
    return 0;
}
