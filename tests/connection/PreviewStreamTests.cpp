#include "StreamClientFixture.h"
#include "connection/PreviewStream.h"
#include "connection/StreamEndpoint.h"
#include "platform/Clock.h"
#include "platform/JpegSamples.h"
#include "support/FloodHttpServer.h"
#include "support/PeakMemory.h"
#include "support/ScriptedHttpServer.h"
#include "support/StandInEngine.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <atomic>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using orvane::connection::PreviewCarry;
using orvane::connection::PreviewFrame;
using orvane::connection::PreviewStream;
using orvane::connection::StreamEndpoint;
using orvane::platform::Duration;
using orvane::platform::ManualClock;
using orvane::testing::attemptEnded;
using orvane::testing::FloodHttpServer;
using orvane::testing::followReconnections;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;
using orvane::testing::StandInEngine;
using orvane::testing::streamedAnswer;
using orvane::testing::StreamOwner;
using orvane::testing::waitUntil;

namespace {

const QByteArray& sampleJpeg() {
    static const QByteArray jpeg = orvane::testing::encodeJpeg(orvane::testing::quadrants(48, 24));
    return jpeg;
}

QByteArray streamPart(int seq, const QByteArray& extraHeaders = {}, const QByteArray& body = sampleJpeg()) {
    return "--qorframe\r\nContent-Type: image/jpeg\r\ncontent-length: " + QByteArray::number(body.size()) +
           "\r\nx-frame-seq: " + QByteArray::number(seq) + "\r\n" + extraHeaders + "\r\n" + body + "\r\n";
}

// An MJPEG answer. It stays open after its parts unless `close`: what a connection posted may be
// dropped once it ends, so a test that waits for frames ends the connection only after they are in.
ScriptedResponse mjpegAnswer(std::vector<QByteArray> body, int stallBefore = -1, bool close = false) {
    return streamedAnswer("HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=qorframe\r\n"
                          "Cache-Control: no-cache\r\nConnection: close\r\n\r\n",
                          std::move(body), 30ms, stallBefore, close);
}

// What the owner of the stream saw, on the main thread.
struct Owner : StreamOwner {
    std::vector<PreviewFrame> frames;
    std::vector<PreviewCarry> carried;

    void wire(PreviewStream& stream, const QUrl& url, const QByteArray& token = {}) {
        wireRequests(stream, url, token);
        stream.onFrame = [this](const PreviewFrame& frame, const PreviewCarry& carry) {
            frames.push_back(frame);
            carried.push_back(carry);
        };
    }

    std::vector<std::int64_t> seqs() const {
        std::vector<std::int64_t> out;
        for (const PreviewFrame& frame : frames) {
            out.push_back(frame.seq);
        }
        return out;
    }
};

TEST(PreviewStream, DeliversTheFramesOfAMultipartAnswerAndSendsTheRequestAsBuilt) {
    ManualClock clock;
    ScriptedHttpServer server;
    server.start();
    const QByteArray first =
        streamPart(1, "x-media-pts: 0.500\r\nx-capture-utc: unknown\r\n"
                      "x-overlay: {\"w\": 96, \"h\": 48, \"tracks\": [{\"id\": \"t\", \"x\": 4}]}\r\n");
    const QByteArray second = streamPart(2, "X-Capture-UTC: 2025-01-01T00:00:00Z\r\n");
    // The first part is cut inside its headers and inside its body; the second follows in pieces.
    server.enqueue(mjpegAnswer({"\r\n" + first.first(30), first.sliced(30, 90), first.sliced(120),
                                second.first(second.size() - 10), second.last(10)}));
    PreviewStream stream(clock);
    Owner owner;
    owner.wire(stream, server.url("/api/v1/preview.mjpeg?fps=10&max_width=1280"), "T0k3n");
    stream.start();

    ASSERT_TRUE(waitUntil([&] { return owner.frames.size() == 2; }));
    server.dropConnections();
    ASSERT_TRUE(waitUntil([&] { return owner.connected.size() == 2; }));
    EXPECT_EQ(owner.connected, (std::vector<bool>{true, false}));
    ASSERT_EQ(owner.seqs(), (std::vector<std::int64_t>{1, 2}));
    const PreviewFrame& a = owner.frames[0];
    EXPECT_EQ(a.mediaPts, 0.5);
    EXPECT_EQ(a.captureUtc, std::nullopt);
    ASSERT_TRUE(a.overlay.has_value());
    EXPECT_EQ(a.overlay->w, 96.0);
    ASSERT_TRUE(a.image.has_value());
    EXPECT_EQ(a.image->size(), QSize(48, 24));
    EXPECT_EQ(owner.frames[1].captureUtc, "2025-01-01T00:00:00Z");
    EXPECT_FALSE(owner.frames[1].overlay.has_value());

    ASSERT_EQ(server.requestCount(), 1);
    const auto& request = server.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/v1/preview.mjpeg?fps=10&max_width=1280");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "Bearer T0k3n");
    EXPECT_FALSE(request.hasHeader("Cookie"));
}

TEST(PreviewStream, StopThenStartMakesAFreshConnection) {
    ManualClock clock;
    ScriptedHttpServer server;
    server.start();
    server.enqueue(mjpegAnswer({streamPart(1)}, /*stallBefore=*/1, /*close=*/false));
    // The new connection's second part waits until the stopped one's part was let go before it.
    server.enqueue(mjpegAnswer({streamPart(100), streamPart(101)}, /*stallBefore=*/2, /*close=*/false));
    PreviewStream stream(clock);
    Owner owner;
    owner.wire(stream, server.url("/api/v1/preview.mjpeg"));
    stream.start();
    ASSERT_TRUE(waitUntil([&] { return owner.connected.size() == 1 && server.stalledCount() == 1; }));

    stream.stop();
    stream.start();
    ASSERT_TRUE(waitUntil([&] { return owner.frames.size() == 1; }));
    // Whatever stalls, the stopped connection's part included, goes on, until the new one's last part
    // is shown.
    ASSERT_TRUE(waitUntil([&] {
        server.releaseStalled();
        return owner.frames.back().seq == 101;
    }));
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(owner.seqs(), (std::vector<std::int64_t>{100, 101}));
    // The stopped connection ended without a report; the new one announced itself.
    EXPECT_EQ(owner.connected, (std::vector<bool>{true, true}));
}

TEST(PreviewStream, PartsArrivingWhileAFrameWaitsForTheMainThreadGiveWayToTheNewest) {
    ManualClock clock;
    ScriptedHttpServer server;
    server.start();
    // Six parts at once: the first becomes a frame at once; the others arrive while it still waits
    // for the busy main thread, and only the newest of them is shown. Megabytes of other bytes
    // behind them take their place in the transport's buffer before the newest is decoded.
    QByteArray parts;
    for (int seq = 1; seq <= 6; ++seq) {
        parts += streamPart(seq);
    }
    // A last part, held back until the two frames are in, comes after everything before it.
    server.enqueue(mjpegAnswer({parts + QByteArray(4'000'000, 'x'), streamPart(7)}, /*stallBefore=*/1,
                               /*close=*/false)
                       .stalledAgain(2));
    PreviewStream stream(clock);
    Owner owner;
    owner.wire(stream, server.url("/api/v1/preview.mjpeg"));
    stream.start();
    ASSERT_TRUE(waitUntil([&] { return owner.connected.size() == 1 && server.stalledCount() == 1; }));

    server.releaseStalled();
    // The main thread is busy until the stream's thread has read all six parts.
    ASSERT_TRUE(orvane::testing::busyUntil([&] { return stream.partsRead() >= 6; }));
    ASSERT_TRUE(waitUntil([&] { return owner.frames.size() >= 2 && server.stalledCount() == 1; }));
    server.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return owner.frames.back().seq == 7; }));
    EXPECT_EQ(owner.seqs(), (std::vector<std::int64_t>{1, 6, 7}));
    for (const PreviewFrame& frame : owner.frames) {
        EXPECT_TRUE(frame.image.has_value());
    }
}

// While the main thread is busy the parts that arrive wait undecoded, each giving way to the next;
// the one delivered in the end carries what the others would have left with the owner: the newest
// stars, the newest measurement of the followed track (decoded), and the overlay generations seen
// after it. A part that is not a frame carries nothing and never takes a frame's place.
TEST(PreviewStream, AReplacedFrameHandsOnItsStarsAndTheFollowedTracksMeasurement) {
    ScriptedHttpServer server;
    server.start();
    auto overlay = [](int seq, const QByteArray& extra) {
        return "x-overlay: {\"w\": 96, \"h\": 48, \"generation\": 4, \"tracks\": [{\"id\": \"t\", "
               "\"x\": 10, \"y\": 10, \"w\": 4, \"h\": 4, \"frame_seq\": " +
               QByteArray::number(seq) + ", \"observed_this_frame\": " + extra + "}\r\n";
    };
    auto starsOf = [](const char* status) {
        return QByteArray(", \"stars\": {\"status\": \"") + status + "\"}";
    };
    auto withStars = [&](int seq, bool observed, const char* stars) {
        QByteArray line = overlay(seq, observed ? "true}]" : "false}]");
        line.insert(line.size() - 3, starsOf(stars));
        return line;
    };
    const QByteArray notAFrame = "--qorframe\r\ncontent-length: " + QByteArray::number(sampleJpeg().size()) +
                                 "\r\n" + withStars(0, true, "from a part without number") + "\r\n" +
                                 sampleJpeg() + "\r\n";
    QByteArray burst = streamPart(1, withStars(1, true, "measured")) + streamPart(2, overlay(2, "false}]")) +
                       streamPart(3, withStars(3, false, "newest")) + notAFrame +
                       streamPart(4, "x-overlay: {\"w\": 96, \"h\": 48, \"generation\": 5}\r\n") + notAFrame +
                       streamPart(5, overlay(5, "false}]")) + notAFrame;
    // All in one write while the main thread is busy: the first part becomes a frame and waits for
    // it; the others arrive behind, and megabytes of other bytes behind them. A last part, held back
    // until the two frames are in, comes after everything before it.
    server.enqueue(mjpegAnswer({streamPart(0) + burst + QByteArray(4'000'000, 'x'), streamPart(6)},
                               /*stallBefore=*/1, /*close=*/false)
                       .stalledAgain(2));
    PreviewStream stream;
    Owner owner;
    owner.wire(stream, server.url("/api/v1/preview.mjpeg"));
    stream.follow("t");
    stream.start();
    ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 1 && owner.connected.size() == 1; }));

    server.releaseStalled();
    // Busy until the stream's thread has read the burst's nine parts (three of them no frames).
    ASSERT_TRUE(orvane::testing::busyUntil([&] { return stream.partsRead() >= 9; }));
    const auto woke = std::chrono::system_clock::now();
    ASSERT_TRUE(waitUntil([&] { return owner.frames.size() >= 2 && server.stalledCount() == 1; }));
    server.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return owner.frames.back().seq == 6; }));

    ASSERT_EQ(owner.seqs(), (std::vector<std::int64_t>{0, 5, 6}));
    EXPECT_TRUE(owner.carried[0].empty());
    const PreviewFrame& shown = owner.frames[1];
    ASSERT_TRUE(shown.image.has_value());
    // Its picture was decoded once the main thread had taken the frame before, not on arrival.
    EXPECT_GE(shown.receivedAt, woke);

    const PreviewCarry& carried = owner.carried[1];
    ASSERT_TRUE(carried.stars.has_value());
    EXPECT_EQ(carried.stars->status, "newest");
    ASSERT_TRUE(carried.measurement);
    EXPECT_EQ(carried.measurement->seq, 1);
    ASSERT_TRUE(carried.measurement->image.has_value());
    EXPECT_EQ(carried.measurement->image->size(), QSize(48, 24));
    EXPECT_EQ(carried.generations, (std::vector<std::optional<std::int64_t>>{4, 5}));
}

// A frame that measures the followed track itself needs no older measurement, which then is not
// decoded; nor is anything carried for a track nobody follows.
TEST(PreviewStream, OnlyAMeasurementTheDeliveredFrameLacksIsCarried) {
    struct Case {
        const char* name;
        std::optional<std::string> follow;
        bool lastMeasures;
        bool carried;
    };
    for (const Case& c : {Case{"the last frame measures it", "t", true, false},
                          Case{"the last frame does not", "t", false, true},
                          Case{"no track followed", std::nullopt, false, false},
                          Case{"another track followed", "u", false, false}}) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        server.start();
        auto measuring = [](int seq, bool observed) {
            return "x-overlay: {\"w\": 96, \"h\": 48, \"tracks\": [{\"id\": \"t\", \"x\": 10, \"y\": 10, "
                   "\"w\": 4, \"h\": 4, \"frame_seq\": " +
                   QByteArray::number(seq) + ", \"observed_this_frame\": " + (observed ? "true" : "false") +
                   "}]}\r\n";
        };
        // One write while the main thread is busy: the first part becomes a frame and waits for it.
        // A last part, held back until the two frames are in, comes after everything before it.
        server.enqueue(mjpegAnswer({streamPart(0) + streamPart(1, measuring(1, true)) +
                                        streamPart(2, measuring(2, c.lastMeasures)),
                                    streamPart(3)},
                                   1, false)
                           .stalledAgain(2));
        PreviewStream stream;
        Owner owner;
        owner.wire(stream, server.url("/api/v1/preview.mjpeg"));
        stream.follow(c.follow);
        stream.start();
        ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 1 && owner.connected.size() == 1; }));
        server.releaseStalled();
        ASSERT_TRUE(orvane::testing::busyUntil([&] { return stream.partsRead() >= 3; }));
        ASSERT_TRUE(waitUntil([&] { return owner.frames.size() >= 2 && server.stalledCount() == 1; }));
        server.releaseStalled();
        ASSERT_TRUE(waitUntil([&] { return owner.frames.back().seq == 3; }));
        ASSERT_EQ(owner.seqs(), (std::vector<std::int64_t>{0, 2, 3}));
        EXPECT_EQ(bool(owner.carried[1].measurement), c.carried);
    }
}

// Told the area its owner shows the pictures in, the stream makes each picture at the size it takes
// there; a frame that measures the followed track brings the picture the crop is cut from too.
TEST(PreviewStream, PicturesComeAtTheShownSizeAndTheFollowedTracksMeasurementAlsoWhole) {
    ScriptedHttpServer server;
    server.start();
    const QByteArray measures = "x-overlay: {\"w\": 48, \"h\": 24, \"tracks\": [{\"id\": \"t\", \"x\": 10, "
                                "\"y\": 10, \"w\": 4, \"h\": 4, \"frame_seq\": 1, "
                                "\"observed_this_frame\": true}]}\r\n";
    server.enqueue(mjpegAnswer({streamPart(0), streamPart(1, measures)}));
    PreviewStream stream;
    Owner owner;
    owner.wire(stream, server.url("/api/v1/preview.mjpeg"));
    stream.follow("t");
    stream.setShownArea(QSize(30, 30));
    stream.start();
    ASSERT_TRUE(waitUntil([&] { return owner.frames.size() >= 2; }));
    for (const PreviewFrame& frame : owner.frames) {
        ASSERT_TRUE(frame.image) << frame.seq;
        EXPECT_EQ(frame.image->size(), QSize(30, 15)) << frame.seq;
        EXPECT_EQ(frame.pictureSize, QSize(48, 24)) << frame.seq;
    }
    EXPECT_FALSE(owner.frames[0].wholeImage) << "it does not measure the followed track";
    ASSERT_TRUE(owner.frames[1].wholeImage);
    EXPECT_EQ(owner.frames[1].wholeImage->size(), QSize(48, 24));
    stream.stop();

    // Unseen: the smallest picture, save the one the crop is cut from.
    server.enqueue(mjpegAnswer({streamPart(0), streamPart(1, measures)}));
    owner.frames.clear();
    stream.setUnseen();
    stream.start();
    ASSERT_TRUE(waitUntil([&] { return owner.frames.size() >= 2; }));
    for (const PreviewFrame& frame : owner.frames) {
        ASSERT_TRUE(frame.image) << frame.seq;
        EXPECT_EQ(frame.pictureSize, QSize(48, 24)) << frame.seq;
        EXPECT_FALSE(frame.wholeImage) << frame.seq;
    }
    EXPECT_EQ(owner.frames[0].image->size(), QSize(6, 3));
    EXPECT_EQ(owner.frames[1].image->size(), QSize(48, 24)) << "the crop's picture";
    stream.stop();
}

// A view that shows the pictures again gets the newest picture made small at the shown size at once,
// though the engine sends nothing more; a newer part that follows is never replaced by it.
TEST(PreviewStream, ShowingThePicturesAgainRemakesTheLastSmallOneWithoutANewPart) {
    ScriptedHttpServer server;
    server.start();
    // The second and third parts wait until released; the connection stays open after them.
    server.enqueue(mjpegAnswer({streamPart(1), streamPart(2), streamPart(3)}, 2, false).stalledAgain(3));
    PreviewStream stream;
    Owner owner;
    owner.wire(stream, server.url("/api/v1/preview.mjpeg"));
    stream.setUnseen();
    stream.start();
    ASSERT_TRUE(waitUntil([&] { return owner.frames.size() == 1 && server.stalledCount() == 1; }));
    ASSERT_TRUE(owner.frames[0].image);
    EXPECT_EQ(owner.frames[0].image->size(), QSize(6, 3));
    EXPECT_FALSE(owner.frames[0].remade);

    stream.setShownArea(QSize(30, 30));
    ASSERT_TRUE(waitUntil([&] { return owner.frames.size() == 2; }));
    const PreviewFrame& remade = owner.frames[1];
    EXPECT_EQ(remade.seq, 1);
    ASSERT_TRUE(remade.image);
    EXPECT_EQ(remade.image->size(), QSize(30, 15));
    EXPECT_EQ(remade.pictureSize, QSize(48, 24));
    EXPECT_TRUE(remade.remade);
    EXPECT_EQ(remade.receivedAt, owner.frames[0].receivedAt) << "nothing new was received";

    // The next part comes after whatever else the stream made of the first.
    server.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return owner.frames.back().seq == 2; }));
    ASSERT_EQ(owner.frames.size(), 3U) << "made again more than once";
    ASSERT_TRUE(owner.frames[2].image);
    EXPECT_EQ(owner.frames[2].image->size(), QSize(30, 15));
    EXPECT_FALSE(owner.frames[2].remade);

    // The newest picture was made at the shown size: hiding and showing again makes nothing.
    stream.setUnseen();
    stream.setShownArea(QSize(30, 30));
    // The part let go after that comes after whatever the stream made again.
    ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 1; }));
    server.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return owner.frames.back().seq == 3; }));
    EXPECT_EQ(owner.seqs(), (std::vector<std::int64_t>{1, 1, 2, 3}));
    stream.stop();
}

// What is kept to make a picture again belongs to its connection: once that ends, or the stream
// stops, showing the pictures makes nothing.
TEST(PreviewStream, APictureIsNotMadeAgainAfterItsConnectionEnded) {
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "the stream stopped" : "the connection ended");
        ManualClock clock; // no reconnection comes by itself
        ScriptedHttpServer server;
        server.start();
        server.enqueue(mjpegAnswer({streamPart(1)}));
        server.enqueue(mjpegAnswer({streamPart(2)}));
        PreviewStream stream(clock);
        Owner owner;
        owner.wire(stream, server.url("/api/v1/preview.mjpeg"));
        stream.setUnseen();
        stream.start();
        ASSERT_TRUE(waitUntil([&] { return owner.frames.size() == 1; }));
        if (stop) {
            stream.stop();
        } else {
            server.dropConnections();
            ASSERT_TRUE(waitUntil([&] { return owner.connected == std::vector<bool>{true, false}; }));
        }
        stream.setShownArea(QSize(30, 30));
        // A new connection's frame comes after whatever the stream made again before it.
        if (stop) {
            stream.start();
        } else {
            ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() == 1; }));
            clock.advance(1s);
        }
        ASSERT_TRUE(waitUntil([&] { return owner.frames.back().seq == 2; }));
        EXPECT_EQ(owner.seqs(), (std::vector<std::int64_t>{1, 2}));
        stream.stop();
    }
}

// Parts read one by one while the main thread is busy do not queue up either: when it comes back it
// takes the frame that waited and then the newest part. The stand-in engine, a process of its own,
// keeps sending meanwhile.
TEST(PreviewStream, FramesReadWhileTheMainThreadIsBusyDoNotQueueUp) {
    StandInEngine engine;
    ASSERT_TRUE(engine.start()) << engine.failure().toStdString();
    PreviewStream stream;
    Owner owner;
    stream.makeRequest = [&]() -> std::optional<QNetworkRequest> {
        QUrlQuery query;
        query.addQueryItem("fps", "30");
        query.addQueryItem("max_width", "320");
        return StreamEndpoint{engine.apiUrl(), {}, {}}.request("/preview.mjpeg", query);
    };
    stream.onFrame = [&](const PreviewFrame& frame, const PreviewCarry&) { owner.frames.push_back(frame); };
    stream.start();
    ASSERT_TRUE(waitUntil([&] { return owner.frames.size() >= 2; }, 30s));

    const std::size_t before = owner.frames.size();
    // Busy while some twenty parts arrive, each in a read of its own.
    const std::int64_t partsBefore = stream.partsRead();
    ASSERT_TRUE(orvane::testing::busyUntil([&] { return stream.partsRead() >= partsBefore + 20; }));
    const auto woke = std::chrono::system_clock::now();
    // The frame that waited through the pause comes first, then the newest part, decoded only now.
    // Parts keep coming, so more frames may follow at once; none of them was decoded in the pause.
    ASSERT_TRUE(waitUntil([&] { return owner.frames.size() >= before + 2; }, 5s));
    stream.stop();
    EXPECT_LT(owner.frames[before].receivedAt, woke)
        << "the frame that waited was decoded before the pause ended";
    for (std::size_t i = before + 1; i < owner.frames.size(); ++i) {
        EXPECT_GE(owner.frames[i].receivedAt, woke) << "frame " << i - before << " queued up in the pause";
    }
}

// A part without length whose next boundary never comes is dropped once it outgrows the part cap;
// the stream keeps reading (holding no more than the cap meanwhile) and shows the next whole part.
TEST(PreviewStream, ABodyThatNeverReachesItsBoundaryIsDroppedWithinBoundedMemory) {
    constexpr std::int64_t flooded = std::int64_t(256) << 20;
    FloodHttpServer server(
        {.head = "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=qorframe\r\n"
                 "Connection: close\r\n\r\n--qorframe\r\nx-frame-seq: 1\r\n\r\n",
         .filler = QByteArray(1 << 20, 'f'),
         .fillerBytes = flooded,
         .tail = "\r\n" + streamPart(2),
         .closeWhenDone = false});
    PreviewStream stream;
    Owner owner;
    owner.wire(stream, server.url("/api/v1/preview.mjpeg"));
    const bool peakReset = orvane::testing::resetPeakResident();
    const std::int64_t before =
        peakReset ? orvane::testing::residentBytes() : orvane::testing::peakResidentBytes();
    stream.start();
    ASSERT_TRUE(waitUntil([&] { return !owner.frames.empty(); }, 120s))
        << server.bytesSent() / (1 << 20) << " MB sent";
    stream.stop();

    EXPECT_EQ(server.bytesSent(), flooded);
    EXPECT_EQ(owner.seqs(), (std::vector<std::int64_t>{2}));
    EXPECT_TRUE(owner.frames.front().image.has_value());
    EXPECT_EQ(owner.connected, (std::vector<bool>{true}));
    const std::int64_t grown = orvane::testing::peakResidentBytes() - before;
    if (orvane::testing::residentSizeIsMeaningful) {
        EXPECT_LT(grown, PreviewStream::partCap + (qint64(64) << 20)) << grown / (1 << 20) << " MB";
    }
}

TEST(PreviewStream, SilentConnectionEndsAfterTheRequestTimeOut) {
    ManualClock clock;
    ScriptedHttpServer server;
    server.start();
    server.enqueue(mjpegAnswer({streamPart(1)}, /*stallBefore=*/1, /*close=*/false));
    PreviewStream stream(clock);
    Owner owner;
    owner.wire(stream, server.url("/api/v1/preview.mjpeg"));
    stream.start();
    ASSERT_TRUE(waitUntil([&] { return owner.connected.size() == 1 && server.stalledCount() == 1; }));
    clock.advance(59s);
    // The silence is looked at only when the stream's timer fires, and it has its last second to run.
    EXPECT_EQ(clock.pendingTimers(), 1u);
    EXPECT_EQ(clock.nextDue(), 1s);
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(owner.connected, (std::vector<bool>{true}));
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return owner.connected.size() == 2; }));
    EXPECT_EQ(owner.connected, (std::vector<bool>{true, false}));
}

// A non-multipart answer is one part with the answer's headers. The HTTP layer ends the reply as
// soon as its body is in, and what a connection posted is stale once it has ended, so the frame
// reaches the owner only when the main thread takes it first; when it does, it reads as sent.
TEST(PreviewStream, AnAnswerThatIsNotMultipartIsOnePartWithItsOwnHeaders) {
    ManualClock clock;
    ScriptedHttpServer server;
    server.start();
    const QByteArray overlay =
        QByteArray(R"({"w": 48, "h": 24, "tracks": [{"id": "a", "label": "Órion – céu"}]})");
    server.enqueue(ScriptedResponse::http(200, sampleJpeg(), "image/jpeg",
                                          {"X-Frame-Seq: 12", "x-media-pts: 2.5", "x-overlay: " + overlay})
                       .split(4));
    PreviewStream stream(clock);
    Owner owner;
    owner.wire(stream, server.url("/api/v1/preview.mjpeg"));
    stream.start();
    // The connected flag is subject to the same rule; the end is always reported.
    ASSERT_TRUE(waitUntil([&] { return !owner.connected.empty() && !owner.connected.back(); }));
    // The stream's thread asks for the next attempt's request after it is done with the ended one;
    // given none, it makes no connection.
    owner.giveRequest = false;
    ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() == 1; }));
    EXPECT_EQ(clock.nextDue(), 1s) << "the next attempt";
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return owner.requestsAsked == 2; }));
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(owner.connected.back(), false);
    EXPECT_LE(owner.connected.size(), 2u);
    ASSERT_LE(owner.frames.size(), 1u);
    if (!owner.frames.empty()) {
        const PreviewFrame& frame = owner.frames.front();
        EXPECT_EQ(frame.seq, 12);
        EXPECT_EQ(frame.mediaPts, 2.5);
        ASSERT_TRUE(frame.overlay.has_value());
        EXPECT_EQ(frame.overlay->tracks->front().label, "Órion – céu");
        ASSERT_TRUE(frame.image.has_value());
        EXPECT_EQ(frame.image->size(), QSize(48, 24));
    }
}

TEST(PreviewStream, ReadsTheStandInEnginePreview) {
    StandInEngine engine;
    ASSERT_TRUE(engine.start()) << engine.failure().toStdString();
    PreviewStream stream;
    Owner owner;
    stream.makeRequest = [&]() -> std::optional<QNetworkRequest> {
        StreamEndpoint endpoint{engine.apiUrl(), {}, {}};
        QUrlQuery query;
        query.addQueryItem("fps", "20");
        query.addQueryItem("max_width", "640");
        return endpoint.request("/preview.mjpeg", query);
    };
    stream.onFrame = [&](const PreviewFrame& frame, const PreviewCarry&) { owner.frames.push_back(frame); };
    stream.onConnected = [&](bool flag) { owner.connected.push_back(flag); };
    stream.start();
    ASSERT_TRUE(waitUntil([&] { return owner.frames.size() >= 4; }, 30s));
    stream.stop();
    EXPECT_EQ(owner.connected, (std::vector<bool>{true}));
    for (std::size_t i = 0; i < owner.frames.size(); ++i) {
        const PreviewFrame& frame = owner.frames[i];
        SCOPED_TRACE(i);
        ASSERT_TRUE(frame.image.has_value());
        EXPECT_LE(frame.image->width(), 640);
        EXPECT_GE(frame.seq, 0);
        if (i > 0) {
            EXPECT_GE(frame.seq, owner.frames[i - 1].seq);
        }
        EXPECT_TRUE(frame.mediaPts.has_value());
        ASSERT_TRUE(frame.overlay.has_value());
        EXPECT_TRUE(frame.overlay->w.has_value() && frame.overlay->h.has_value());
    }
}

} // namespace
