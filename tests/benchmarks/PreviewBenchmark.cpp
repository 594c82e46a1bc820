// What the live preview costs the client, beside what decoding its pictures alone costs.
// Run: build/tests/benchmarks/bench_preview [seconds per row, default 12] [framing | live] [row]
// where a row (1920, 960x540 or 1280) runs that width and view alone, for a profiler.
//
// Framing: the multipart cutter's throughput over inputs of small parts at 256 KB and 4 MB, with
// CR LF and LF-only part headers, with and without lengths (linear cutting gives about the same
// MB/s at both sizes).
//
// Live picture: the stand-in engine serves pre-encoded 1920 and 1280 px frames, paced at 60 a second
// or as fast as the client reads them (flood). The 1920 px preview runs twice: with pictures as
// decoded, and told a view of 960 x 540 (the stream then makes each picture at that size, "view"
// column). For each width, view and pace the benchmark alternates, in
// the same loop so that both see the same machine, slices of the running preview stream with slices
// of a plain TurboJPEG decode of the same JPEGs into one reused buffer, and prints:
//   - shown/s: frames with a picture that reached the main thread, per second;
//   - parts/s: parts the engine sent, per second (in flood most are never shown);
//   - CPU ms/shown: the client's CPU time (every thread: network, cutting, decoding, delivery) per
//     shown frame;
//   - floor ms: the plain decode's CPU time per picture, decoding one picture after the other;
//     "ratio" is CPU ms/shown over it;
//   - paced ms: the same plain decode with a pause after each picture, 60 pictures a second, as a
//     thread that waits for each frame decodes (its caches and clock are no longer warm); the
//     second "ratio" is CPU ms/shown over it;
//   - stream, main: CPU ms/shown of the preview stream's thread (reading the socket, cutting,
//     decoding) and of the main thread (delivery) with any other thread.

#include "BenchFigures.h"
#include "connection/PreviewFrame.h"
#include "connection/PreviewPartParser.h"
#include "connection/PreviewStream.h"
#include "connection/StreamEndpoint.h"
#include "support/ProcessThreads.h"
#include "support/StandInEngine.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <turbojpeg.h>
#include <vector>

using namespace std::chrono_literals;
using orvane::connection::PreviewCarry;
using orvane::connection::PreviewFrame;
using orvane::connection::PreviewPartParser;
using orvane::connection::PreviewStream;
using orvane::connection::StreamEndpoint;
using orvane::testing::StandInEngine;

namespace {

// Where a thread's CPU time is counted: the main thread, the preview stream's own thread, or any
// other.
enum class Role { main, stream, other };
constexpr std::size_t roleCount = 3;

// CPU seconds of the process's threads by role.
std::array<double, roleCount> threadCpuSeconds() {
    std::array<double, roleCount> out{};
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const orvane::testing::ThreadTime& thread : orvane::testing::processThreadTimes()) {
        const Role role = thread.id == self                         ? Role::main
                          : thread.name.startsWith("local.orvane.") ? Role::stream
                                                                    : Role::other;
        out[std::size_t(role)] += thread.seconds;
    }
    return out;
}

using orvane::testing::processCpuSeconds;

// ---- Framing ------------------------------------------------------------------------------------

QByteArray smallParts(qsizetype size, const QByteArray& eol, bool withLength) {
    QByteArray stream;
    for (int seq = 0; stream.size() < size; ++seq) {
        const QByteArray body = "body of part " + QByteArray::number(seq);
        stream += "--qorframe" + eol + "Content-Type: image/jpeg" + eol;
        if (withLength) {
            stream += "content-length: " + QByteArray::number(body.size()) + eol;
        }
        stream += "x-frame-seq: " + QByteArray::number(seq) + eol + eol + body + "\r\n";
    }
    return stream + "--qorframe";
}

// MB/s of cutting `input` in reads of 16 KB, repeated for about half a second.
double framingMBps(const QByteArray& input) {
    constexpr qsizetype read = 16 * 1024;
    std::size_t parts = 0;
    std::int64_t bytes = 0;
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < 500) {
        PreviewPartParser parser;
        for (qsizetype at = 0; at < input.size(); at += read) {
            // As the stream reads: views of the transport's buffer, parts borrowed from them.
            parts +=
                parser.borrow(QByteArrayView(input).sliced(at, std::min(read, input.size() - at))).size();
        }
        bytes += input.size();
    }
    if (parts == 0) {
        std::fprintf(stderr, "no parts cut\n");
    }
    return double(bytes) / 1e6 / (double(wall.nsecsElapsed()) / 1e9);
}

void runFraming() {
    struct Shape {
        const char* name;
        QByteArray eol;
        bool withLength;
    };
    std::printf("%-28s %12s %12s\n", "framing (small parts)", "MB/s 256 KB", "MB/s 4 MB");
    for (const Shape& shape :
         {Shape{"CR LF headers, length", "\r\n", true}, Shape{"LF headers, length", "\n", true},
          Shape{"CR LF headers, no length", "\r\n", false}, Shape{"LF headers, no length", "\n", false}}) {
        const double small = framingMBps(smallParts(256 * 1024, shape.eol, shape.withLength));
        const double large = framingMBps(smallParts(4 * 1024 * 1024, shape.eol, shape.withLength));
        std::printf("%-28s %12.1f %12.1f\n", shape.name, small, large);
        std::fflush(stdout);
    }
    std::printf("\n");
}

// ---- Live picture -------------------------------------------------------------------------------

QNetworkRequest previewRequest(const StandInEngine& engine, int width, int pace) {
    const StreamEndpoint endpoint{engine.apiUrl(), {}, {}};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("fps"), QStringLiteral("30"));
    query.addQueryItem(QStringLiteral("max_width"), QString::number(width));
    query.addQueryItem(QStringLiteral("pace"), QString::number(pace));
    return endpoint.request(QStringLiteral("/preview.mjpeg"), query);
}

// The JPEG bodies of the first `count` parts of the preview at `width`.
std::vector<QByteArray> captureJpegs(const StandInEngine& engine, int width, std::size_t count) {
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(previewRequest(engine, width, 0));
    PreviewPartParser parser;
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

struct Tally {
    double cpu = 0;
    double seconds = 0;
    std::int64_t count = 0;
    std::int64_t parts = 0;
    std::array<double, roleCount> threads{}; // CPU seconds by thread role
};

// The preview stream as the application runs it: the main thread keeps the newest frame (letting the
// one before go) and otherwise idles in its event loop.
class Pipeline {
public:
    Pipeline(const StandInEngine& engine, int width, int pace, std::optional<QSize> view) {
        stream_.makeRequest = [&engine, width, pace]() -> std::optional<QNetworkRequest> {
            return previewRequest(engine, width, pace);
        };
        stream_.setShownArea(view);
        stream_.onFrame = [this](const PreviewFrame& frame, const PreviewCarry&) {
            if (frame.seq < 0 || !frame.image) {
                return;
            }
            ++shown_;
            lastSeq_ = frame.seq;
            size_ = frame.image->size();
            latest_ = frame;
        };
    }

    void slice(std::chrono::milliseconds span, Tally& tally) {
        stream_.start();
        const std::int64_t before = shown_;
        orvane::testing::waitUntil([&] { return shown_ > before; }, 10s);
        orvane::testing::spinFor(300ms); // the connection and the engine settle
        const std::int64_t startShown = shown_;
        const std::int64_t startSeq = lastSeq_;
        const auto threadsStart = threadCpuSeconds();
        const double cpuStart = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        // The main thread idles in its event loop, as the application's does.
        QEventLoop loop;
        QTimer::singleShot(span, &loop, &QEventLoop::quit);
        loop.exec();
        tally.cpu += processCpuSeconds() - cpuStart;
        tally.seconds += double(wall.nsecsElapsed()) / 1e9;
        const auto threadsEnd = threadCpuSeconds();
        for (std::size_t role = 0; role < roleCount; ++role) {
            tally.threads[role] += threadsEnd[role] - threadsStart[role];
        }
        tally.count += shown_ - startShown;
        tally.parts += lastSeq_ - startSeq;
        stream_.stop();
        latest_.reset();
        // The stopped stream's thread ends between runs, so that the next run's thread figures are its own.
        orvane::testing::spinFor(100ms);
    }

    QSize pictureSize() const { return size_; }

private:
    PreviewStream stream_;
    std::int64_t shown_ = 0;
    std::int64_t lastSeq_ = 0;
    QSize size_;
    std::optional<PreviewFrame> latest_;
};

// A plain TurboJPEG decode of each JPEG in turn into one buffer that is reused for every picture.
class Floor {
public:
    explicit Floor(std::vector<QByteArray> jpegs)
        : jpegs_(std::move(jpegs))
        , handle_(tjInitDecompress()) {}
    ~Floor() { tjDestroy(handle_); }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    void slice(std::chrono::milliseconds span, Tally& tally, int pace = 0) {
        const double cpuStart = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        auto tick = std::chrono::steady_clock::now();
        while (wall.elapsed() < span.count()) {
            decode(jpegs_[next_++ % jpegs_.size()]);
            ++tally.count;
            if (pace > 0) {
                tick += std::chrono::microseconds(1'000'000 / pace);
                std::this_thread::sleep_until(tick);
            }
        }
        tally.cpu += processCpuSeconds() - cpuStart;
        tally.seconds += double(wall.nsecsElapsed()) / 1e9;
    }

private:
    void decode(const QByteArray& jpeg) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
        int width = 0;
        int height = 0;
        int subsampling = 0;
        int colorspace = 0;
        tjDecompressHeader3(handle_, bytes, static_cast<unsigned long>(jpeg.size()), &width, &height,
                            &subsampling, &colorspace);
        pixels_.resize(std::size_t(width) * std::size_t(height) * 4);
        if (tjDecompress2(handle_, bytes, static_cast<unsigned long>(jpeg.size()), pixels_.data(), width,
                          width * 4, height, TJPF_BGRA, 0) != 0) {
            std::fprintf(stderr, "a captured picture did not decode: %s\n", tjGetErrorStr2(handle_));
        }
    }

    std::vector<QByteArray> jpegs_;
    tjhandle handle_;
    std::vector<unsigned char> pixels_;
    std::size_t next_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 12;
    const char* only = argc > 2 ? argv[2] : "";
    const QString onlyRow = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (std::strcmp(only, "live") != 0) {
        runFraming();
    }
    if (std::strcmp(only, "framing") == 0) {
        return 0;
    }

    StandInEngine::Options options;
    options.testControl = false;
    options.extraArguments = {QStringLiteral("--benchmark-preview")};
    StandInEngine engine(options);
    if (!engine.start()) {
        std::fprintf(stderr, "the stand-in engine did not start: %s\n", qPrintable(engine.failure()));
        return 1;
    }

    std::printf("%-6s %-8s %-8s %-10s %9s %9s %13s %9s %7s %9s %7s %7s %7s\n", "width", "view", "pace",
                "picture", "shown/s", "parts/s", "CPU ms/shown", "floor ms", "ratio", "paced ms", "ratio",
                "stream", "main");
    constexpr auto pipelineSlice = 1000ms;
    constexpr auto floorSlice = 500ms;
    const int rounds = std::max(1, seconds * 1000 / int((pipelineSlice + 2 * floorSlice + 500ms).count()));
    struct Row {
        int width;
        std::optional<QSize> view;
    };
    try {
        for (const Row& row :
             {Row{1920, std::nullopt}, Row{1920, QSize(960, 540)}, Row{1280, std::nullopt}}) {
            const int width = row.width;
            const QString rowName =
                row.view ? QStringLiteral("%1x%2").arg(row.view->width()).arg(row.view->height())
                         : QString::number(width);
            if (!onlyRow.isEmpty() && onlyRow != rowName) {
                continue;
            }
            const std::vector<QByteArray> jpegs = captureJpegs(engine, width, 48);
            if (jpegs.empty()) {
                std::fprintf(stderr, "no pictures at %d px\n", width);
                return 1;
            }
            for (const int pace : {60, 0}) {
                Pipeline pipeline(engine, width, pace, row.view);
                Floor floor(jpegs);
                Tally shown;
                Tally decoded;
                Tally pacedDecoded;
                for (int round = 0; round < rounds; ++round) {
                    pipeline.slice(pipelineSlice, shown);
                    floor.slice(floorSlice, decoded);
                    floor.slice(floorSlice, pacedDecoded, 60);
                }
                const auto perShown = [&](double seconds) {
                    return shown.count > 0 ? 1000.0 * seconds / double(shown.count) : 0.0;
                };
                const auto perPicture = [](const Tally& tally) {
                    return tally.count > 0 ? 1000.0 * tally.cpu / double(tally.count) : 0.0;
                };
                const double cpuPerShown = perShown(shown.cpu);
                const double floorMs = perPicture(decoded);
                const double pacedMs = perPicture(pacedDecoded);
                const QSize size = pipeline.pictureSize();
                const QString view =
                    row.view ? QStringLiteral("%1x%2").arg(row.view->width()).arg(row.view->height()) : "-";
                std::printf(
                    "%-6d %-8s %-8s %4dx%-5d %9.1f %9.1f %13.2f %9.2f %7.2f %9.2f %7.2f %7.2f %7.2f\n", width,
                    qPrintable(view), pace > 0 ? "60 fps" : "flood", size.width(), size.height(),
                    double(shown.count) / shown.seconds, double(shown.parts) / shown.seconds, cpuPerShown,
                    floorMs, floorMs > 0 ? cpuPerShown / floorMs : 0.0, pacedMs,
                    pacedMs > 0 ? cpuPerShown / pacedMs : 0.0,
                    perShown(shown.threads[std::size_t(Role::stream)]),
                    perShown(shown.threads[std::size_t(Role::main)] +
                             shown.threads[std::size_t(Role::other)]));
                std::fflush(stdout);
                // A view the stream's size: the paced decode at 60 a second is the floor; a view of half
                // the size: half of one full decode.
                const std::string key = "preview_" + std::to_string(width) + (row.view ? "_half_view" : "") +
                                        (pace > 0 ? "_60fps" : "_flood") +
                                        (row.view ? "_per_full_decode" : "_per_paced_decode");
                if (row.view) {
                    orvane::bench::reportRatio(key.c_str(), cpuPerShown, floorMs, 0.5);
                } else if (pace > 0) {
                    orvane::bench::reportRatio(key.c_str(), cpuPerShown, pacedMs, 1.05);
                } else {
                    orvane::bench::requireFloor("the plain decode", floorMs);
                }
            }
        }
    } catch (const orvane::bench::NotMeasured& failure) {
        return orvane::bench::notMeasured(failure);
    }
    engine.stop();
    return 0;
}
