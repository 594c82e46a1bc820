// What the live preview costs the client, next to what decoding its pictures alone costs.
// Run: build/tests/benchmarks/bench_preview [seconds per width, default 6]
//
// The stand-in engine serves pre-encoded 1920 and 1280 px frames as fast as the client reads them,
// so the client runs flat out. For each width the preview stream runs for a while and the
// benchmark reports:
//   - frames/s: the decoded frames per second that reached the main thread, sustained;
//   - parts/s: the parts per second the stream read from the engine (of the parts that arrive
//     together only the newest is decoded, so most of these are cut out and dropped);
//   - CPU ms/frame: the client's CPU time (all of its threads: network, parsing, decoding,
//     delivery) per frame delivered, and how many cores that kept busy;
//   - decode ms/pic: TurboJPEG's time for the very same JPEGs decoded alone in a loop, the floor
//     of the cost per frame; "ratio" is the pipeline's cost per frame over that floor.

#include "connection/PreviewFrame.h"
#include "connection/PreviewPartParser.h"
#include "connection/PreviewStream.h"
#include "connection/StreamEndpoint.h"
#include "platform/JpegDecoder.h"
#include "support/StandInEngine.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace std::chrono_literals;
using orvane::connection::PreviewFrame;
using orvane::connection::PreviewPartParser;
using orvane::connection::PreviewStream;
using orvane::connection::StreamEndpoint;
using orvane::platform::JpegDecoder;
using orvane::testing::StandInEngine;

namespace {

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

QNetworkRequest previewRequest(const StandInEngine& engine, int width) {
    const StreamEndpoint endpoint{engine.apiUrl(), {}, {}};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("fps"), QStringLiteral("30"));
    query.addQueryItem(QStringLiteral("max_width"), QString::number(width));
    return endpoint.request(QStringLiteral("/preview.mjpeg"), query);
}

// The JPEG bodies of the first `count` parts of the preview at `width`.
std::vector<QByteArray> captureJpegs(const StandInEngine& engine, int width, std::size_t count) {
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(previewRequest(engine, width));
    PreviewPartParser parser;
    std::vector<QByteArray> jpegs;
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        for (auto& part : parser.append(reply->readAll())) {
            if (jpegs.size() < count) {
                jpegs.push_back(part.body);
            }
        }
    });
    orvane::testing::waitUntil([&] { return jpegs.size() >= count; }, 30s);
    reply->abort();
    reply->deleteLater();
    return jpegs;
}

struct PipelineResult {
    double deliveredPerSecond = 0;
    double partsPerSecond = 0;
    double cpuMsPerFrame = 0;
    double cpuShareOfOneCore = 0;
    QSize pictureSize;
};

PipelineResult runPipeline(const StandInEngine& engine, int width, std::chrono::milliseconds span) {
    PreviewStream stream;
    stream.makeRequest = [&engine, width]() -> std::optional<QNetworkRequest> {
        return previewRequest(engine, width);
    };
    bool measuring = false;
    std::int64_t delivered = 0;
    std::int64_t firstSeq = -1;
    std::int64_t lastSeq = -1;
    QSize size;
    stream.onFrame = [&](const PreviewFrame& frame) {
        if (!measuring || frame.seq < 0) {
            return;
        }
        if (firstSeq < 0) {
            firstSeq = frame.seq;
        }
        lastSeq = frame.seq;
        ++delivered;
        if (frame.image) {
            size = frame.image->size();
        }
    };
    stream.start();
    orvane::testing::spinFor(1500ms); // connect, warm the engine's frame cache and the decoder
    measuring = true;
    // The window opens at the first frame and closes at the last, so both counts span it exactly.
    orvane::testing::waitUntil([&] { return firstSeq >= 0; }, 10s);
    const double cpuStart = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const std::int64_t startDelivered = delivered;
    const std::int64_t startSeq = lastSeq;
    // The main thread idles in its event loop, as the application's does.
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = processCpuSeconds() - cpuStart;
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const std::int64_t frames = delivered - startDelivered;
    const std::int64_t parts = lastSeq - startSeq;
    stream.stop();

    PipelineResult result;
    result.deliveredPerSecond = double(frames) / seconds;
    result.partsPerSecond = double(parts) / seconds;
    result.cpuMsPerFrame = frames > 0 ? 1000.0 * cpu / double(frames) : 0;
    result.cpuShareOfOneCore = cpu / seconds;
    result.pictureSize = size;
    return result;
}

// Milliseconds per picture to decode `jpegs` at full size, round after round for about `span`.
double decodeFloorMs(const std::vector<QByteArray>& jpegs, std::chrono::milliseconds span) {
    JpegDecoder decoder;
    for (const QByteArray& jpeg : jpegs) {
        decoder.decode(jpeg); // warm-up
    }
    std::int64_t decoded = 0;
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < span.count()) {
        for (const QByteArray& jpeg : jpegs) {
            if (!decoder.decode(jpeg)) {
                std::fprintf(stderr, "a captured picture did not decode\n");
                return 0;
            }
            ++decoded;
        }
    }
    return double(wall.nsecsElapsed()) / 1e6 / double(decoded);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    const std::chrono::milliseconds span(seconds * 1000);

    StandInEngine::Options options;
    options.testControl = false;
    options.extraArguments = {QStringLiteral("--benchmark-preview")};
    StandInEngine engine(options);
    if (!engine.start()) {
        std::fprintf(stderr, "the stand-in engine did not start: %s\n", qPrintable(engine.failure()));
        return 1;
    }

    std::printf("%-6s %-10s %13s %13s %14s %12s %14s %8s\n", "width", "picture", "frames/s", "parts/s",
                "CPU ms/frame", "CPU cores", "decode ms/pic", "ratio");
    for (const int width : {1920, 1280}) {
        const std::vector<QByteArray> jpegs = captureJpegs(engine, width, 48);
        if (jpegs.empty()) {
            std::fprintf(stderr, "no pictures at %d px\n", width);
            return 1;
        }
        const PipelineResult pipeline = runPipeline(engine, width, span);
        const double floor = decodeFloorMs(jpegs, span / 2);
        std::printf("%-6d %4dx%-5d %13.1f %13.1f %14.2f %12.2f %14.2f %8.2f\n", width,
                    pipeline.pictureSize.width(), pipeline.pictureSize.height(), pipeline.deliveredPerSecond,
                    pipeline.partsPerSecond, pipeline.cpuMsPerFrame, pipeline.cpuShareOfOneCore, floor,
                    floor > 0 ? pipeline.cpuMsPerFrame / floor : 0.0);
        std::fflush(stdout);
    }
    engine.stop();
    return 0;
}
