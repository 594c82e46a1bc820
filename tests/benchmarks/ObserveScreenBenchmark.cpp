// What painting the live picture costs the main thread: the live picture view alone, next to the
// whole observe screen (top bar, picture, transport, status strip) with its overview inspector,
// both fed by the application model from the stand-in engine's benchmark preview at 1920 px; then
// what the observe screen costs the whole process beside a player that only decodes the stream.
// Run: build/tests/benchmarks/bench_observe_screen [seconds per case, default 6] [case: 1 to 4; default
// all] (one case alone, for a profiler). Run it under an X server (QT_QPA_PLATFORM=xcb) to count the
// window's way to the screen too; the default is the offscreen platform.
// `bench_observe_screen decode URL` prints the CPU milliseconds of one plain TurboJPEG decode of the
// pictures of the MJPEG stream at URL, back to back and at 25 a second (tests/benchmarks/observe-app.sh
// sets it beside the application's stream thread).
//
// The first case shows the live picture view as it was fed before: each picture as the engine sent
// it, scaled as it is painted; the two others as the application runs it, each picture made on the
// stream's thread at the size the view shows it.
//
// For each of those it reports:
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
//
// The fourth case is the observe screen as an operator runs it: 25 pictures a second of 1280 px,
// the scene's regions shown (then hidden, in a second row), while a bare Qt window at the live
// picture's size (bench_bare_window: the stream read and decoded with TurboJPEG on a thread of its
// own, each picture drawn with QPainter::drawImage, nothing else) and `mpv --no-config --no-audio
// --vo=null` (a player that decodes every picture and shows none) read the same stream from the
// engine in the same seconds. It reports the process's share of a core, the bare window's and mpv's,
// the ratios to each, the threads' shares, and the stream thread's CPU per frame beside one plain
// TurboJPEG decode of the same pictures (measured right after, back to back, on this thread). Pin the
// whole run to a few cores (taskset) so that all share the same ones; the peers inherit the affinity.
//
// `bench_observe_screen --quick` runs the first two cases in turn twice (3 s each) and the fourth
// with the regions shown beside the bare window alone, and prints only their ratios. A peer that does
// not start or a floor that is not measured ends the run with an error.

#include "BenchFigures.h"
#include "app-model/AppModel.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/PreviewPartParser.h"
#include "connection/ProcessorStore.h"
#include "observe/ObserveOverviewInspector.h"
#include "observe/ObserveParts.h"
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
#include <QFile>
#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QUrlQuery>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <turbojpeg.h>
#include <unistd.h>
#include <vector>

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

// Runs the event loop for `span`, asleep between events (a polling wait would wake the thread
// a thousand times a second).
void idleFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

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
    idleFor(span);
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

// ---- The observe screen beside a player that only decodes ----------------------------------------

constexpr int operatorWidth = 1280;
constexpr int operatorPace = 25;

// The preview as the engine's benchmark mode serves it at `pace` pictures a second.
QUrl pacedPreview(const StandInEngine& engine, int width, int pace) {
    QUrl url = engine.apiUrl(QStringLiteral("/preview.mjpeg"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("fps"), QString::number(pace));
    query.addQueryItem(QStringLiteral("max_width"), QString::number(width));
    query.addQueryItem(QStringLiteral("pace"), QString::number(pace));
    url.setQuery(query);
    return url;
}

// CPU seconds another process has used, every thread of it counted (also those that ended).
double otherProcessCpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray line = stat.readAll();
    // The fields after the command's name, from the third (the state) on.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return 0;
    }
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The JPEG bodies of the first `count` parts of the preview.
std::vector<QByteArray> captureJpegs(const QUrl& url, std::size_t count) {
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(url));
    connection::PreviewPartParser parser;
    std::vector<QByteArray> jpegs;
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        for (auto& part : parser.append(reply->readAll())) {
            if (jpegs.size() < count) {
                jpegs.push_back(part.body.toByteArray());
            }
        }
    });
    orvane::testing::waitUntil([&] { return jpegs.size() >= count; }, 30s);
    reply->abort();
    reply->deleteLater();
    return jpegs;
}

// This thread's CPU milliseconds per picture for a plain TurboJPEG decode of each JPEG in turn, at
// full size into one reused buffer, for `span`: back to back, or with `pause` after each picture (a
// stream's pace, whose decodes each start with caches the rest of the machine used meanwhile).
double plainDecodeMs(const std::vector<QByteArray>& jpegs, std::chrono::milliseconds span,
                     std::chrono::milliseconds pause = 0ms) {
    tjhandle handle = tjInitDecompress();
    std::vector<unsigned char> pixels;
    std::int64_t count = 0;
    const double start = mainThreadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    while (!jpegs.empty() && wall.elapsed() < span.count()) {
        const QByteArray& jpeg = jpegs[std::size_t(count) % jpegs.size()];
        const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
        int width = 0;
        int height = 0;
        int subsampling = 0;
        int colorspace = 0;
        tjDecompressHeader3(handle, bytes, static_cast<unsigned long>(jpeg.size()), &width, &height,
                            &subsampling, &colorspace);
        pixels.resize(std::size_t(width) * std::size_t(height) * 4);
        tjDecompress2(handle, bytes, static_cast<unsigned long>(jpeg.size()), pixels.data(), width, width * 4,
                      height, TJPF_BGRA, 0);
        ++count;
        if (pause > 0ms) {
            std::this_thread::sleep_for(pause);
        }
    }
    tjDestroy(handle);
    return count > 0 ? 1000.0 * (mainThreadCpuSeconds() - start) / double(count) : 0;
}

struct BesidePlayer {
    double framesPerSecond = 0;
    double processCore = 0;
    double bareCore = 0; // the bare window reading the same stream
    double mpvCore = 0;  // 0: mpv was not asked for
    double mainCore = 0;
    double streamCore = 0;
    double streamMsPerFrame = 0;
    double decodeMs = 0;
    double pacedDecodeMs = 0;
    QSize picture;
};

// Starts a peer process on the same stream; throws when it does not start.
void startPeer(QProcess& peer, const QString& program, const QStringList& arguments) {
    peer.setProcessChannelMode(QProcess::MergedChannels);
    peer.setStandardOutputFile(QProcess::nullDevice());
    peer.start(program, arguments);
    if (!peer.waitForStarted(5000)) {
        throw bench::NotMeasured(
            QStringLiteral("the peer %1 did not start (%2)").arg(program, peer.errorString()).toStdString());
    }
}

void stopPeer(QProcess& peer) {
    if (peer.state() != QProcess::NotRunning) {
        peer.kill();
        peer.waitForFinished(5000);
    }
}

// The observe screen with its inspector at 1440 x 900 on `model` (which asks for 25 pictures a
// second of 1280 px), while a bare window at the live picture's size (bench_bare_window) and, when
// `withMpv`, mpv read the same stream; all measured over the same `span`. With `withFloors`, one
// plain decode of the same pictures is timed after, back to back and at the stream's pace.
BesidePlayer measureBesidePlayer(app::AppModel& model, const StandInEngine& engine,
                                 std::chrono::milliseconds span, bool withMpv, bool withFloors) {
    BesidePlayer result;
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto* screen = new observe::ObserveView(observe::observeParts(model.view()), &window);
    auto* inspector = new observe::ObserveOverviewInspector(
        observe::overviewParts(model.view()), observe::ObserveOverviewInspector::Page::events, &window);
    inspector->setFixedWidth(316);
    row->addWidget(screen, 1);
    row->addWidget(inspector);
    window.resize(1440, 900);
    window.show();
    orvane::testing::spinFor(1500ms); // the stream makes its pictures at the size the view shows
    QSize shown;
    if (const auto& frame = model.picture.latestFrame.peek(); frame && frame->image) {
        shown = frame->image->size();
    }
    if (shown.isEmpty()) {
        throw bench::NotMeasured("the observe screen showed no picture");
    }

    const QUrl url = pacedPreview(engine, operatorWidth, operatorPace);
    QProcess bare;
    startPeer(bare, QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_window"),
              {url.toString(), QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())});
    QProcess mpv;
    if (withMpv) {
        startPeer(mpv, QStringLiteral("mpv"),
                  {QStringLiteral("--no-config"), QStringLiteral("--no-audio"), QStringLiteral("--vo=null"),
                   QStringLiteral("--really-quiet"), url.toString()});
    }

    std::int64_t frames = 0;
    const platform::Subscription frameWatch = model.picture.latestFrame.onChange([&] { ++frames; });
    orvane::testing::spinFor(3000ms); // every connection, decoder and first paint settles
    const std::int64_t startFrames = frames;
    const double mainStart = mainThreadCpuSeconds();
    const double processStart = processCpuSeconds();
    const ThreadSeconds threadsStart = threadCpuSeconds();
    const double bareStart = otherProcessCpuSeconds(bare.processId());
    const double mpvStart = withMpv ? otherProcessCpuSeconds(mpv.processId()) : 0;
    QElapsedTimer wall;
    wall.start();
    idleFor(span);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double bareEnd = otherProcessCpuSeconds(bare.processId());
    const double mpvEnd = withMpv ? otherProcessCpuSeconds(mpv.processId()) : 0;
    const double process = processCpuSeconds() - processStart;
    const double main = mainThreadCpuSeconds() - mainStart;
    const ThreadSeconds threadsEnd = threadCpuSeconds();
    const std::int64_t received = frames - startFrames;
    const bool bareRan = bare.state() == QProcess::Running;
    const bool mpvRan = !withMpv || mpv.state() == QProcess::Running;
    stopPeer(bare);
    stopPeer(mpv);
    window.hide();
    if (!bareRan || !mpvRan) {
        throw bench::NotMeasured(!bareRan ? "the bare window ended during the row"
                                          : "mpv ended during the row");
    }

    result.framesPerSecond = double(received) / seconds;
    result.processCore = process / seconds;
    result.bareCore = (bareEnd - bareStart) / seconds;
    result.mpvCore = withMpv ? (mpvEnd - mpvStart) / seconds : 0;
    result.mainCore = main / seconds;
    result.streamCore = (threadsEnd.stream - threadsStart.stream) / seconds;
    result.streamMsPerFrame =
        received > 0 ? 1000.0 * (threadsEnd.stream - threadsStart.stream) / double(received) : 0;
    result.picture = shown;
    if (withFloors) {
        const std::vector<QByteArray> jpegs = captureJpegs(url, 48);
        result.decodeMs = plainDecodeMs(jpegs, 2000ms);
        result.pacedDecodeMs = plainDecodeMs(jpegs, 4000ms, std::chrono::milliseconds(1000 / operatorPace));
    }
    return result;
}

// A model linked to `engine` whose preview asks for `fps` pictures a second of at most `width` px.
std::unique_ptr<app::AppModel> linkedModel(const StandInEngine& engine, std::int64_t fps, std::int64_t width,
                                           std::optional<int> pace) {
    auto defaults = std::make_shared<connection::MemoryKeyValueStore>();
    app::ClientPrefs prefs;
    prefs.previewFPS = fps;
    prefs.previewMaxWidth = width;
    prefs.save(*defaults);
    auto tokens = std::make_shared<connection::MemoryTokenStore>();
    auto store =
        std::make_unique<connection::ProcessorStore>(defaults, tokens, engine.origin().toStdString());
    auto model =
        std::make_unique<app::AppModel>(std::move(store), app::AppModel::Services{.defaults = defaults});
    if (pace) {
        // The engine's benchmark mode sends as fast as the client reads unless told a pace.
        model->preview.makeRequest = [asked = model->preview.makeRequest,
                                      pace = *pace]() -> std::optional<QNetworkRequest> {
            std::optional<QNetworkRequest> request = asked ? asked() : std::nullopt;
            if (request) {
                QUrl url = request->url();
                QUrlQuery query(url);
                query.addQueryItem(QStringLiteral("pace"), QString::number(pace));
                url.setQuery(query);
                request->setUrl(url);
            }
            return request;
        };
    }
    model->connect();
    if (!orvane::testing::waitUntil([&] { return model->picture.latestFrame.peek().has_value(); }, 30s)) {
        std::fprintf(stderr, "no preview frame arrived\n");
        return nullptr;
    }
    return model;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "decode") == 0) {
        // One plain decode of the pictures of the stream at `url`, for a script that measures the
        // application itself beside it.
        const std::vector<QByteArray> jpegs = captureJpegs(QUrl(QString::fromLocal8Bit(argv[2])), 48);
        if (jpegs.empty()) {
            std::fprintf(stderr, "no pictures from %s\n", argv[2]);
            return 1;
        }
        std::printf("decode ms %.3f paced ms %.3f\n", plainDecodeMs(jpegs, 2000ms),
                    plainDecodeMs(jpegs, 4000ms, std::chrono::milliseconds(1000 / operatorPace)));
        return 0;
    }
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int seconds = quick ? 3 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    const std::chrono::milliseconds span(seconds * 1000);
    const int only = !quick && argc > 2 ? std::atoi(argv[2]) : 0;
    const auto runs = [only, quick](int which) { return only == 0 ? !quick || which != 3 : only == which; };

    StandInEngine::Options options;
    options.testControl = false;
    options.extraArguments = {QStringLiteral("--benchmark-preview"), QStringLiteral("1280,1920")};
    StandInEngine engine(options);
    if (!engine.start()) {
        std::fprintf(stderr, "the stand-in engine did not start: %s\n", qPrintable(engine.failure()));
        return 1;
    }

    try {
        if (runs(1) || runs(2) || runs(3)) {
            const std::unique_ptr<app::AppModel> linked = linkedModel(engine, 30, 1920, std::nullopt);
            if (!linked) {
                return 1;
            }
            app::AppModel& model = *linked;
            std::printf("%-34s %10s %10s %10s %14s %10s %16s %16s %13s\n", "case (1920 px preview)",
                        "picture", "frames/s", "painted/s", "main ms/paint", "main core", "stream ms/frame",
                        "pooled ms/paint", "process core");
            const auto report = [](const char* name, const Result& r) {
                const QString picture =
                    QStringLiteral("%1x%2").arg(r.picture.width()).arg(r.picture.height());
                std::printf("%-34s %10s %10.1f %10.1f %14.2f %10.2f %16.2f %16.2f %13.2f\n", name,
                            qPrintable(picture), r.framesPerSecond, r.paintsPerSecond, r.mainMsPerPaint,
                            r.mainCoreShare, r.streamMsPerFrame, r.pooledMsPerPaint, r.processCoreShare);
                std::fflush(stdout);
            };
            // The first two cases in turn (twice in the quick run), so that the machine's drift weighs
            // on both alike; their ratio from the main thread's time over all their paints.
            double asSentMs = 0;
            double aloneMs = 0;
            const int rounds = quick ? 2 : 1;
            for (int round = 0; round < rounds; ++round) {
                if (runs(1)) {
                    PictureOnly asSent(model, false);
                    const Result r = measure(model, asSent, *asSent.picture(), span);
                    report("view alone, pictures as sent", r);
                    asSentMs += r.mainMsPerPaint;
                }
                if (runs(2)) {
                    PictureOnly alone(model, true);
                    const Result r = measure(model, alone, *alone.picture(), span);
                    report("live picture view alone", r);
                    aloneMs += r.mainMsPerPaint;
                }
            }
            if (runs(1) && runs(2)) {
                bench::reportRatio("live_view_per_pictures_as_sent", aloneMs, asSentMs, 1.0);
            }
            if (runs(3)) {
                QWidget window;
                auto* row = new QHBoxLayout(&window);
                row->setContentsMargins(0, 0, 0, 0);
                auto* screen = new observe::ObserveView(observe::observeParts(model.view()), &window);
                auto* inspector = new observe::ObserveOverviewInspector(
                    observe::overviewParts(model.view()), observe::ObserveOverviewInspector::Page::events,
                    &window);
                inspector->setFixedWidth(316);
                row->addWidget(screen, 1);
                row->addWidget(inspector);
                report("observe screen with its inspector", measure(model, window, *screen->picture(), span));
            }
        }
        if (runs(4)) {
            const std::unique_ptr<app::AppModel> linked =
                linkedModel(engine, operatorPace, operatorWidth, operatorPace);
            if (!linked) {
                return 1;
            }
            std::printf("\n%-38s %10s %9s %13s %10s %7s %9s %7s %10s %12s %16s %10s %7s %10s %7s\n",
                        "case (1280 px, 25 q/s)", "picture", "frames/s", "process core", "bare core", "ratio",
                        "mpv core", "ratio", "main core", "stream core", "stream ms/frame", "decode ms",
                        "ratio", "paced ms", "ratio");
            for (const bool regions : {true, false}) {
                if (quick && !regions) {
                    break;
                }
                linked->settings.prefs.mutate(
                    [regions](app::ClientPrefs& prefs) { prefs.showRegions = regions; });
                const BesidePlayer r =
                    measureBesidePlayer(*linked, engine, quick ? 8000ms : span, !quick, !quick);
                const QString picture =
                    QStringLiteral("%1x%2").arg(r.picture.width()).arg(r.picture.height());
                const auto over = [](double a, double b) { return b > 0 ? a / b : 0.0; };
                std::printf(
                    "%-38s %10s %9.1f %13.3f %10.3f %7.2f %9.3f %7.2f %10.3f %12.3f %16.2f %10.2f %7.2f "
                    "%10.2f %7.2f\n",
                    regions ? "regions shown, beside the bare window" : "regions hidden, beside it",
                    qPrintable(picture), r.framesPerSecond, r.processCore, r.bareCore,
                    over(r.processCore, r.bareCore), r.mpvCore, over(r.processCore, r.mpvCore), r.mainCore,
                    r.streamCore, r.streamMsPerFrame, r.decodeMs, over(r.streamMsPerFrame, r.decodeMs),
                    r.pacedDecodeMs, over(r.streamMsPerFrame, r.pacedDecodeMs));
                if (!quick) {
                    std::printf("  the bare window is %.2f x mpv --vo=null\n",
                                r.bareCore / bench::requireFloor("mpv --vo=null", r.mpvCore));
                    bench::requireFloor("the plain decode", r.decodeMs);
                }
                std::fflush(stdout);
                bench::reportRatio(regions ? "observe_app_per_bare_window"
                                           : "observe_app_regions_hidden_per_bare_window",
                                   r.processCore, r.bareCore, 1.10);
            }
        }
    } catch (const bench::NotMeasured& failure) {
        return bench::notMeasured(failure);
    }
    engine.stop();
    return 0;
}
