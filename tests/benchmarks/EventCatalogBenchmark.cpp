// The event catalog with 10,000 events: what painting costs while scrolling through the whole list
// at 1440 × 900, what a thumbnail decode costs on and off the main thread, and the process's memory
// with the live preview running. The model is linked to the stand-in engine (its preview runs the
// whole time); its demo events come first, the rest are copies of them under new ids, whose
// keyframes the engine does not have (their thumbnails end in the failure look). Last, what one
// new event from the stream costs the main thread, from its record to the repainted catalogue, with
// 1,000, 10,000 and 100,000 events loaded, and how far it raises the peak resident size.
// Run: build/tests/benchmarks/bench_event_catalog [rows scrolled per frame, default 3 | --quick]
// The repaint while scrolling is measured at 1,000, 10,000 and 100,000 events, each beside one
// full-size decode of a real keyframe timed just before and just after it; `--quick` scrolls fewer
// frames at each length and prints only those ratios.

#include "BenchFigures.h"
#include "app-model/AppModel.h"
#include "connection/APIClient.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "connection/RemoteImageFile.h"
#include "connection/RemoteImageStore.h"
#include "events/EventCatalogView.h"
#include "events/EventParts.h"
#include "events/EventThumbnail.h"
#include "platform/Async.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/StreamMessages.h"
#include "support/PaintCounter.h"
#include "support/PeakMemory.h"
#include "support/StandInEngine.h"
#include "support/WaitUntil.h"
#include "widgets/AppStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <numeric>
#include <qcoro/qcorofuture.h>

using namespace std::chrono_literals;
using namespace orvane;
using orvane::testing::StandInEngine;

namespace {

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The resident size now and at its highest so far, after one step of the run.
void memoryAfter(const char* step) {
    std::fprintf(stderr, "memory after %s: %.1f MB now, peak %.1f MB\n", step,
                 double(orvane::testing::residentBytes()) / 1048576.0,
                 double(orvane::testing::peakResidentBytes()) / 1048576.0);
}

QCoro::Task<void> fetchTo(std::shared_ptr<connection::APIClient> api, std::string path,
                          std::filesystem::path file, bool* fetched) {
    try {
        co_await api->download(std::move(path), file, connection::RemoteImageStore::maxDownloadBytes);
        *fetched = true;
    } catch (...) {
    }
}

// `count` events: the demo's, then copies of them under new ids.
std::vector<records::Event> manyEvents(const std::vector<records::Event>& demo, std::size_t count) {
    std::vector<records::Event> all = demo;
    all.reserve(count);
    for (std::size_t i = 0; all.size() < count; ++i) {
        records::Event copy = demo[i % demo.size()];
        copy.id = "bench_" + std::to_string(i);
        copy.label = "Evento de teste " + std::to_string(i);
        all.push_back(std::move(copy));
    }
    return all;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// With `count` events loaded and the catalogue shown, new events from the stream one at a time:
// the main thread's CPU and the wall clock from the record until the catalogue has repainted (the
// median of a few), and the rise of the peak resident size over all of them.
void liveEvents(app::AppModel& model, events::EventCatalogView& view, const std::vector<records::Event>& demo,
                std::size_t count) {
    model.catalog.events.set(manyEvents(demo, count));
    model.catalog.eventChanges.tell({app::EventListChange::Kind::replacedAll, {}});
    model.catalog.eventsTotal.set(std::int64_t(count));
    model.catalog.eventsNextOffset.set(std::int64_t(count));
    view.list()->scrollToTop();
    orvane::testing::spinFor(1500ms); // the first paints, the thumbnails of the rows in view
    std::vector<double> cpu;
    std::vector<double> wall;
    orvane::testing::PaintCounter paints;
    view.list()->viewport()->installEventFilter(&paints);
    orvane::testing::resetPeakResident();
    const std::int64_t before = orvane::testing::peakResidentBytes();
    for (int n = 0; n < 15; ++n) {
        records::EventEnvelope envelope;
        envelope.event = demo[std::size_t(n) % demo.size()];
        envelope.event->id = "live_" + std::to_string(count) + "_" + std::to_string(n);
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        const int paintedBefore = paints.count;
        model.applyStreamRecord(records::StreamRecord(std::move(envelope)));
        // The refreshes and the layout it schedules, and the repaint they ask for (a viewport not
        // repainted by then is repainted at once). A second repaint would be one the application
        // never makes.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (paints.count == paintedBefore) {
            view.list()->viewport()->repaint();
        }
        cpu.push_back(threadCpuMs() - cpuStart);
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        orvane::testing::spinFor(100ms); // thumbnails and preview frames, outside the measure
    }
    view.list()->viewport()->removeEventFilter(&paints);
    const std::int64_t rise = orvane::testing::peakResidentBytes() - before;
    std::printf("one live event at %zu rows: main %.2f ms CPU, %.2f ms wall, peak rise %.1f MB\n", count,
                median(cpu), median(wall), double(std::max<std::int64_t>(0, rise)) / 1048576.0);
}

double mean(const std::vector<double>& values) {
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// This thread's CPU milliseconds for one full-size decode of `jpeg` (the mean of 40).
double fullDecodeMs(const QByteArray& jpeg) {
    const int rounds = 40;
    const double start = threadCpuMs();
    for (int i = 0; i < rounds; ++i) {
        (void)connection::RemoteImageFile::decode(jpeg);
    }
    return (threadCpuMs() - start) / rounds;
}

struct Scrolled {
    std::vector<double> cpu;    // the main thread's CPU milliseconds of each repaint
    std::vector<double> wall;   // and the wall clock's
    std::vector<double> ratios; // each round's mean repaint over the keyframe decode timed beside it
};

// With `count` events loaded, the list scrolled from its top `rowsPerFrame` rows a frame, its whole
// viewport repainted at once at each step, in `rounds` rounds of `framesPerRound` frames; the event
// loop runs between the steps (preview frames, thumbnail loads, queued refreshes). Before each round
// one full-size decode of `keyframe` is timed, so that each round's repaints are set beside a decode
// of the same minute.
Scrolled scrollThrough(app::AppModel& model, events::EventCatalogView& view,
                       const std::vector<records::Event>& demo, std::size_t count, int rowsPerFrame,
                       int rounds, std::size_t framesPerRound, const QByteArray& keyframe) {
    model.catalog.events.set(manyEvents(demo, count));
    model.catalog.eventChanges.tell({app::EventListChange::Kind::replacedAll, {}});
    model.catalog.eventsTotal.set(std::int64_t(count));
    model.catalog.eventsNextOffset.set(std::int64_t(count));
    QAbstractItemView* list = view.list();
    list->scrollToTop();
    orvane::testing::spinFor(1500ms); // first paints, first thumbnails, preview frames
    QScrollBar* bar = list->verticalScrollBar();
    const int step = rowsPerFrame * 84;
    Scrolled out;
    int value = 0;
    for (int round = 0; round < rounds && value <= bar->maximum(); ++round) {
        const double decode = bench::requireFloor("the keyframe decode", fullDecodeMs(keyframe));
        double roundCpu = 0;
        std::size_t frames = 0;
        for (; value <= bar->maximum() && frames < framesPerRound; value += step, ++frames) {
            bar->setValue(value);
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = threadCpuMs();
            list->viewport()->repaint();
            const double cpu = threadCpuMs() - cpuStart;
            out.cpu.push_back(cpu);
            out.wall.push_back(double(timer.nsecsElapsed()) / 1e6);
            roundCpu += cpu;
            QCoreApplication::processEvents();
        }
        if (frames > 0) {
            out.ratios.push_back(roundCpu / double(frames) / decode);
        }
    }
    return out;
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orvane::widgets::AppStyle::apply();
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int rowsPerFrameArgument = !quick && argc > 1 ? std::atoi(argv[1]) : 3;
    // Frames scrolled at each length, in rounds each beside a decode of its own: 10,000 rows in the
    // full run, 1,200 in the quick one.
    const int rounds = quick ? 5 : 10;
    const std::size_t framesPerRound = quick ? 80 : 334;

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
    if (!orvane::testing::waitUntil(
            [&] {
                return model.picture.latestFrame.peek().has_value() && !model.catalog.events.peek().empty();
            },
            30s)) {
        std::fprintf(stderr, "no preview frame or no events arrived\n");
        return 1;
    }

    memoryAfter("connecting");
    const std::vector<records::Event> demo(model.catalog.events.peek().begin(),
                                           model.catalog.events.peek().end());

    // One real keyframe, fetched into this run's own folder: the floor every repaint is set beside.
    const records::Event* withKeyframe = nullptr;
    for (const records::Event& event : demo) {
        if (events::EventThumbnail::keyframeName(event)) {
            withKeyframe = &event;
            break;
        }
    }
    QByteArray keyframe;
    if (withKeyframe) {
        const bench::ScratchFolder scratch;
        const std::string path = *events::EventThumbnail::imagePath(
            *withKeyframe, *events::EventThumbnail::keyframeName(*withKeyframe));
        const std::filesystem::path file = scratch.path() / "keyframe.jpg";
        bool fetched = false;
        platform::detach(fetchTo(model.link.api.peek(), path, file, &fetched));
        orvane::testing::waitUntil([&] { return fetched; }, 10s);
        QFile source(QString::fromStdString(file.string()));
        if (fetched && source.open(QIODevice::ReadOnly)) {
            keyframe = source.readAll();
        }
    }
    const std::optional<QImage> full =
        keyframe.isEmpty() ? std::nullopt : connection::RemoteImageFile::decode(keyframe);
    if (!full) {
        std::fprintf(stderr,
                     "benchmark failed: no keyframe of the engine's events could be fetched and decoded\n");
        return 3;
    }
    std::printf("keyframe %dx%d, %lld bytes\n", full->width(), full->height(),
                static_cast<long long>(keyframe.size()));

    connection::RemoteImageStore images;
    events::EventCatalogView view(events::catalogParts(model.view()), images);
    view.resize(1440, 900);
    view.show();
    const int rowsPerFrame = std::max(1, rowsPerFrameArgument);
    try {
        for (const std::size_t count : {std::size_t{1'000}, std::size_t{10'000}, std::size_t{100'000}}) {
            const Scrolled scrolled =
                scrollThrough(model, view, demo, count, rowsPerFrame, rounds, framesPerRound, keyframe);
            const double ratio = median(scrolled.ratios);
            std::printf(
                "repaint at %zu rows, %zu frames of %d rows at %dx%d (main thread CPU): mean %.2f ms, "
                "p95 %.2f ms; wall mean %.2f ms, p95 %.2f ms, max %.2f ms; over the keyframe decode of "
                "each round: median %.2f, %.2f to %.2f (goal at most 0.5)\n",
                count, scrolled.cpu.size(), rowsPerFrame, view.width(), view.height(), mean(scrolled.cpu),
                percentile(scrolled.cpu, 0.95), mean(scrolled.wall), percentile(scrolled.wall, 0.95),
                percentile(scrolled.wall, 1.0), ratio, percentile(scrolled.ratios, 0),
                percentile(scrolled.ratios, 1.0));
            const std::string key =
                "catalog_repaint_" + std::to_string(count / 1000) + "k_per_keyframe_decode";
            // The median round's ratio, set beside a floor of 1 so that an empty run still fails.
            bench::reportRatio(key.c_str(), ratio, scrolled.ratios.empty() ? 0.0 : 1.0, 0.5);
            memoryAfter(("scrolling " + std::to_string(count) + " rows").c_str());
            if (count == 10'000) {
                // The catalogue as a long session holds it, with the live preview running.
                std::printf(
                    "resident memory with 10,000 events, the preview running: %.1f MB now, peak %.1f MB "
                    "(target under 150 MB)\n",
                    double(orvane::testing::residentBytes()) / 1048576.0,
                    double(orvane::testing::peakResidentBytes()) / 1048576.0);
            }
        }
    } catch (const bench::NotMeasured& failure) {
        return bench::notMeasured(failure);
    }
    std::printf("thumbnails cached: %d\n", images.thumbnailCache().count());
    if (quick) {
        model.sse.stop();
        model.preview.stop();
        engine.stop();
        return 0;
    }

    // The keyframe decoded at the row's size, on the main thread and off it.
    {
        const QSize row(264, 148);
        const int rounds = 40;
        const double start = threadCpuMs();
        for (int i = 0; i < rounds; ++i) {
            (void)connection::RemoteImageFile::decode(keyframe, row);
        }
        std::printf("decode on the main thread at the row's size (scaled decode): %.2f ms\n",
                    (threadCpuMs() - start) / rounds);
        const double mainStart = threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        std::vector<QFuture<std::optional<QImage>>> work;
        for (int i = 0; i < rounds; ++i) {
            work.push_back(QtConcurrent::run(
                [&keyframe, row] { return connection::RemoteImageFile::decode(keyframe, row); }));
        }
        const double queued = threadCpuMs() - mainStart;
        for (auto& future : work) {
            future.waitForFinished();
        }
        std::printf("decode off the main thread (at the row's size): main thread busy %.3f ms per picture, "
                    "%.2f ms wall per picture with the pool\n",
                    queued / rounds, double(wall.nsecsElapsed()) / 1e6 / rounds);
    }

    for (const std::size_t count : {std::size_t{1'000}, std::size_t{10'000}, std::size_t{100'000}}) {
        liveEvents(model, view, demo, count);
    }
    model.sse.stop();
    model.preview.stop();
    engine.stop();
    return 0;
}
