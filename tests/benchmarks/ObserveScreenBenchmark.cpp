// What painting the live picture costs the main thread: the live picture view alone, next to the
// whole observe screen (top bar, picture, transport, status strip) with its overview inspector,
// both fed by the application model from the stand-in engine's benchmark preview at 1920 px.
// Run: build/tests/benchmarks/bench_observe_screen [seconds per case, default 6] [case: 1, 2 or 3; default
// all] (one case alone, for a profiler)
//
// The first case shows the live picture view as it was fed before: each picture as the engine sent
// it, scaled as it is painted; the two others as the application runs it, each picture made on the
// stream's thread at the size the view shows it.
//
// For each case it reports:
//   - frames/s: the frames the model received from the preview stream per second;
//   - painted/s: the paints of the live picture per second (the screen keeps up when this is close
//     to frames/s);
//   - main ms/paint: the main thread's CPU time per painted frame (the model's frame handling, the
//     refreshes by observation and all painting), and the share of one core it kept busy;
//   - stream ms/frame: the preview stream's thread (reading, cutting, decoding, and making each
//     picture at the size the view shows it) per received frame;
//   - pooled ms/paint: the CPU time of Qt's pooled threads per painted frame (work the painting
//     hands to other threads and waits for);
//   - process core: the share of one core the whole process kept busy.

#include "app-model/AppModel.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "observe/ObserveOverviewInspector.h"
#include "observe/ObserveView.h"
#include "observe/PreviewView.h"
#include "platform/ObservationTracker.h"
#include "support/ProcessThreads.h"
#include "support/StandInEngine.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace std::chrono_literals;
using namespace orvane;
using orvane::testing::StandInEngine;

namespace {

double mainThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

using orvane::testing::processCpuSeconds;

// CPU seconds of the preview stream's thread and of Qt's pooled threads.
struct ThreadSeconds {
    double stream = 0;
    double pooled = 0;
};

ThreadSeconds threadCpuSeconds() {
    ThreadSeconds out;
    for (const orvane::testing::ThreadTime& thread : orvane::testing::processThreadTimes()) {
        if (thread.name.startsWith("local.orvane.pr")) {
            out.stream += thread.seconds;
        } else if (thread.name.startsWith("Thread (pooled")) {
            out.pooled += thread.seconds;
        }
    }
    return out;
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    std::int64_t paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// The live picture alone, fed from the model the way a screen does.
class PictureOnly : public QWidget {
public:
    // `madeForTheView`: as the observe screen does, the stream makes the pictures at the size this
    // view shows them; otherwise they come as the engine sent them and are scaled as they are painted.
    PictureOnly(app::AppModel& model, bool madeForTheView)
        : model_(model)
        , picture_(new observe::PreviewView(this)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(picture_);
        if (madeForTheView) {
            picture_->onPictureArea = [&model](std::optional<QSize> area) {
                model.preview.setShownArea(area);
            };
            picture_->onRegionsInk = [&model](std::shared_ptr<const connection::PreviewInk> ink) {
                model.preview.setInk(std::move(ink));
            };
        }
        tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
        tracker_->refreshNow();
    }
    observe::PreviewView* picture() const { return picture_; }

private:
    void refresh() {
        observe::PreviewView::Inputs in;
        in.latestFrame = model_.picture.latestFrame.get();
        in.connected = model_.link.connection.get().isConnected();
        in.previewConnected = model_.link.previewConnected.get();
        in.prefs = model_.settings.prefs.get();
        const auto& state = model_.link.state.get();
        in.hasEngineState = state.has_value();
        if (state) {
            in.activeSourceId = state->activeSourceId;
            if (state->capture) {
                in.captureState = state->capture->state;
            }
        }
        picture_->setInputs(std::move(in));
    }
    app::AppModel& model_;
    observe::PreviewView* picture_;
    platform::ObservationTracker* tracker_;
};

struct Result {
    double framesPerSecond = 0;
    double paintsPerSecond = 0;
    double mainMsPerPaint = 0;
    double mainCoreShare = 0;
    double streamMsPerFrame = 0;
    double pooledMsPerPaint = 0;
    double processCoreShare = 0;
    QSize picture;
};

Result measure(app::AppModel& model, QWidget& window, observe::PreviewView& picture,
               std::chrono::milliseconds span) {
    window.resize(1440, 900);
    window.show();
    PaintCounter counter;
    picture.installEventFilter(&counter);
    std::int64_t frames = 0;
    const platform::Subscription frameWatch = model.picture.latestFrame.onChange([&] { ++frames; });
    orvane::testing::spinFor(1500ms); // warm up: connection, decoder, first paints
    const std::int64_t startFrames = frames;
    const std::int64_t startPaints = counter.paints;
    const double cpuStart = mainThreadCpuSeconds();
    const double processStart = processCpuSeconds();
    const ThreadSeconds threadsStart = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = mainThreadCpuSeconds() - cpuStart;
    const double process = processCpuSeconds() - processStart;
    const ThreadSeconds threadsEnd = threadCpuSeconds();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const std::int64_t paints = counter.paints - startPaints;
    window.hide();
    picture.removeEventFilter(&counter);

    Result result;
    result.framesPerSecond = double(frames - startFrames) / seconds;
    result.paintsPerSecond = double(paints) / seconds;
    result.mainMsPerPaint = paints > 0 ? 1000.0 * cpu / double(paints) : 0;
    result.mainCoreShare = cpu / seconds;
    const std::int64_t received = frames - startFrames;
    result.streamMsPerFrame =
        received > 0 ? 1000.0 * (threadsEnd.stream - threadsStart.stream) / double(received) : 0;
    result.pooledMsPerPaint =
        paints > 0 ? 1000.0 * (threadsEnd.pooled - threadsStart.pooled) / double(paints) : 0;
    result.processCoreShare = process / seconds;
    if (const auto& frame = model.picture.latestFrame.peek(); frame && frame->image) {
        result.picture = frame->image->size();
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    const std::chrono::milliseconds span(seconds * 1000);
    const int only = argc > 2 ? std::atoi(argv[2]) : 0;
    const auto runs = [only](int which) { return only == 0 || only == which; };

    StandInEngine::Options options;
    options.testControl = false;
    options.extraArguments = {QStringLiteral("--benchmark-preview"), QStringLiteral("1920")};
    StandInEngine engine(options);
    if (!engine.start()) {
        std::fprintf(stderr, "the stand-in engine did not start: %s\n", qPrintable(engine.failure()));
        return 1;
    }

    auto defaults = std::make_shared<connection::MemoryKeyValueStore>();
    app::ClientPrefs prefs;
    prefs.previewFPS = 30;
    prefs.previewMaxWidth = 1920;
    prefs.save(*defaults);
    auto tokens = std::make_shared<connection::MemoryTokenStore>();
    auto store =
        std::make_unique<connection::ProcessorStore>(defaults, tokens, engine.origin().toStdString());
    app::AppModel model(std::move(store), app::AppModel::Services{.defaults = defaults});
    model.connect();
    if (!orvane::testing::waitUntil([&] { return model.picture.latestFrame.peek().has_value(); }, 30s)) {
        std::fprintf(stderr, "no preview frame arrived\n");
        return 1;
    }

    std::printf("%-34s %10s %10s %10s %14s %10s %16s %16s %13s\n", "case (1920 px preview)", "picture",
                "frames/s", "painted/s", "main ms/paint", "main core", "stream ms/frame", "pooled ms/paint",
                "process core");
    const auto report = [](const char* name, const Result& r) {
        const QString picture = QStringLiteral("%1x%2").arg(r.picture.width()).arg(r.picture.height());
        std::printf("%-34s %10s %10.1f %10.1f %14.2f %10.2f %16.2f %16.2f %13.2f\n", name,
                    qPrintable(picture), r.framesPerSecond, r.paintsPerSecond, r.mainMsPerPaint,
                    r.mainCoreShare, r.streamMsPerFrame, r.pooledMsPerPaint, r.processCoreShare);
        std::fflush(stdout);
    };
    if (runs(1)) {
        PictureOnly asSent(model, false);
        report("view alone, pictures as sent", measure(model, asSent, *asSent.picture(), span));
    }
    if (runs(2)) {
        PictureOnly alone(model, true);
        report("live picture view alone", measure(model, alone, *alone.picture(), span));
    }
    if (runs(3)) {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        auto* screen = new observe::ObserveView(model, &window);
        auto* inspector = new observe::ObserveOverviewInspector(
            model, observe::ObserveOverviewInspector::Page::events, &window);
        inspector->setFixedWidth(316);
        row->addWidget(screen, 1);
        row->addWidget(inspector);
        report("observe screen with its inspector", measure(model, window, *screen->picture(), span));
    }
    engine.stop();
    return 0;
}
