// The player on FFmpeg, on a clip made at test time whose frames each have their own grey level:
// exact seeks, single steps both ways and the last frame.

#include "platform/PrivateFolder.h"
#include "player/FfmpegClipDecoder.h"
#include "player/ReviewPlayback.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace orvane::player {
namespace {

using orvane::testing::waitUntil;
using namespace std::chrono_literals;

constexpr int frameCount = 30;
constexpr int levelStep = 8;

// Frame k is filled with grey k * 8; H.264 at quantiser 0 keeps it within a unit or two.
std::filesystem::path makeClip(const std::string& name, const QStringList& codecOptions) {
    const std::filesystem::path file = platform::PrivateFolder::root() / name;
    std::filesystem::remove(file);
    QByteArray raw;
    for (int k = 0; k < frameCount; ++k) {
        raw.append(QByteArray(64 * 48 * 3, static_cast<char>(k * levelStep)));
    }
    QProcess ffmpeg;
    QStringList arguments{"-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgb24",
                          "-s",           "64x48",     "-r",    "25", "-i",       "-"};
    arguments << codecOptions << QString::fromStdString(file.string());
    ffmpeg.start("ffmpeg", arguments);
    if (!ffmpeg.waitForStarted(10000)) {
        return {};
    }
    ffmpeg.write(raw);
    ffmpeg.closeWriteChannel();
    ffmpeg.waitForFinished(60000);
    return ffmpeg.exitCode() == 0 ? file : std::filesystem::path();
}

// A clip of ffmpeg's moving test picture, made with the given encoder options; empty on failure.
std::filesystem::path makeTestPictureClip(const std::string& prefix, const QString& source,
                                          const QStringList& encoderOptions) {
    const std::filesystem::path clip = platform::PrivateFolder::root() /
                                       (prefix + std::to_string(QCoreApplication::applicationPid()) + ".mp4");
    QProcess ffmpeg;
    QStringList arguments{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source};
    arguments << encoderOptions << QString::fromStdString(clip.string());
    ffmpeg.start("ffmpeg", arguments);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 ? clip : std::filesystem::path();
}

int frameNumber(const QImage& image) {
    return static_cast<int>(std::lround(qRed(image.pixel(image.width() / 2, image.height() / 2)) /
                                        static_cast<double>(levelStep)));
}

class FfmpegPlayback : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const QString codec = GetParam();
        QStringList options;
        if (codec == "h264") {
            // Key frames every 10 frames and B-frames, so seeks land between key frames.
            options = {"-c:v", "libx264", "-qp", "0", "-g", "10", "-bf", "2", "-pix_fmt", "yuv444p"};
        } else {
            options = {"-c:v", "mpeg4", "-q:v", "1", "-g", "7"};
        }
        // Test programs run side by side and may share the private folder, and the tests of one
        // codec may run at the same time: each makes a clip of its own.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        clip = makeClip("ffmpeg-test-" + std::to_string(QCoreApplication::applicationPid()) + "-" +
                            test.substr(0, test.find('/')) + "-" + GetParam() + ".mp4",
                        options);
        ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the test clip";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove(clip, ignored);
    }
    std::filesystem::path clip;
};

TEST_P(FfmpegPlayback, TheDecoderFindsTheFrameOnScreen) {
    FfmpegClipDecoder decoder(clip);
    const ClipStreamInfo info = decoder.open();
    EXPECT_EQ(info.videoSize, QSize(64, 48));
    EXPECT_NEAR(info.fps, 25, 0.01);
    EXPECT_NEAR(info.duration, 1.2, 0.05);

    std::optional<DecodedFrame> at = decoder.frameAt(0.09);
    ASSERT_TRUE(at);
    EXPECT_EQ(frameNumber(at->image), 2);
    EXPECT_NEAR(at->time, 0.08, 1e-6);
    std::optional<DecodedFrame> next = decoder.next();
    ASSERT_TRUE(next);
    EXPECT_EQ(frameNumber(next->image), 3);
    for (int k : {17, 9, 0, 29, 10, 11}) {
        std::optional<DecodedFrame> exact = decoder.frameAt(k / 25.0);
        ASSERT_TRUE(exact) << k;
        EXPECT_EQ(frameNumber(exact->image), k) << "at its own display time";
    }
    std::optional<DecodedFrame> last = decoder.frameAt(5.0);
    ASSERT_TRUE(last);
    EXPECT_EQ(frameNumber(last->image), 29);
    EXPECT_FALSE(decoder.next()) << "nothing after the last frame";
    std::optional<DecodedFrame> before = decoder.frameAt(-1);
    ASSERT_TRUE(before);
    EXPECT_EQ(frameNumber(before->image), 0);
}

TEST_P(FfmpegPlayback, SeekStepAndStepBackShowTheRightFrames) {
    ReviewPlayback player("evt", QUrl::fromLocalFile(QString::fromStdString(clip.string())), {},
                          std::nullopt);
    auto shown = [&] { return player.frameImage.peek() ? frameNumber(player.frameImage.peek()->image) : -1; };
    ASSERT_TRUE(waitUntil([&] { return !player.seeking() && shown() == 0; }, 30s))
        << "shown " << shown() << " seeking " << player.seeking() << " ready " << player.isReady.peek()
        << " failed " << player.failed.peek().value_or("-") << " first "
        << player.firstPresentableTime.peek();
    player.seek(0.09);
    ASSERT_TRUE(waitUntil([&] { return !player.seeking() && shown() == 2; }, 30s));
    player.step(1, 25);
    ASSERT_TRUE(waitUntil([&] { return shown() == 3; }, 30s));
    EXPECT_NEAR(*player.frameClipTime.peek(), 0.12, 1e-6);
    player.step(-1, 25);
    ASSERT_TRUE(waitUntil([&] { return shown() == 2; }, 30s));
    player.seek(player.duration.peek());
    ASSERT_TRUE(waitUntil([&] { return !player.seeking() && shown() == 29; }, 30s));
    player.step(1, 25);
    // The still on screen made again at another size comes after what the step would show: the
    // decoding thread has passed it.
    const QSize smaller = player.frameImage.peek()->image.size() / 2;
    player.setShownSize(smaller);
    ASSERT_TRUE(waitUntil(
        [&] { return player.frameImage.peek() && player.frameImage.peek()->image.size() == smaller; }, 30s));
    EXPECT_EQ(shown(), 29) << "a step past the end keeps the last frame";
    player.shutdown();
    EXPECT_TRUE(std::filesystem::exists(clip)) << "a clip the player does not own stays";
}

TEST(FfmpegClipDecoder, AFileThatIsNoClipFailsWithTheLoadText) {
    const std::filesystem::path file = platform::PrivateFolder::root() / "not-a-clip.mp4";
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::fputs("not a video at all", out);
        std::fclose(out);
    }
    FfmpegClipDecoder decoder(file);
    try {
        decoder.open();
        ADD_FAILURE() << "opened";
    } catch (const ClipDecoderError& error) {
        EXPECT_STREQ(error.what(), "Falha ao carregar o clipe.");
    }
    std::filesystem::remove(file);
}

TEST(FfmpegClipDecoder, AClipIsDecodedOnOneThreadPerFull1080pOfPicture) {
    struct Case {
        int width;
        int height;
        int cores;
        int threads;
    };
    const Case cases[] = {
        {64, 48, 16, 1},     // small
        {1280, 720, 16, 1},  // under one 1080p
        {1920, 1080, 16, 1}, // one
        {2560, 1440, 16, 1}, // 1.78 of them
        {2880, 2160, 16, 3}, // three
        {7680, 4320, 16, 4}, // sixteen: the bound
        {3840, 2160, 2, 2},  // fewer cores
        {3840, 2160, 0, 1},  // the cores unknown
        {0, 0, 16, 1},       // no size told
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FfmpegClipDecoder::threadsFor(c.width, c.height, c.cores), c.threads)
            << c.width << "x" << c.height << " on " << c.cores << " cores";
    }
}

TEST(FfmpegClipDecoder, FramesPastTheSizeBoundAreRefused) {
    // A raw clip whose header announces its frame size and which holds only the start of one
    // frame: opening it reads the size and never needs the frame whole.
    struct Case {
        int width;
        int height;
        bool plays;
    };
    const Case cases[] = {
        {16000, 16000, false}, // 256 million pixels
        {16385, 64, false},    // one side past 16,384
        {8000, 5001, false},   // 40,008,000 pixels
        {16384, 2441, true},   // 39,993,344 pixels
        {64, 48, true},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        const std::filesystem::path file =
            platform::PrivateFolder::root() /
            ("size-" + std::to_string(QCoreApplication::applicationPid()) + "-" + name + ".y4m");
        {
            std::FILE* out = std::fopen(file.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            std::fprintf(out, "YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg\nFRAME\n", c.width, c.height);
            const std::string start(4096, '\x80');
            std::fwrite(start.data(), 1, start.size(), out);
            std::fclose(out);
        }
        FfmpegClipDecoder decoder(file);
        try {
            const ClipStreamInfo info = decoder.open();
            EXPECT_TRUE(c.plays) << name << " opened";
            EXPECT_EQ(info.videoSize, QSize(c.width, c.height)) << name;
        } catch (const ClipDecoderError& error) {
            EXPECT_FALSE(c.plays) << name << ": " << error.what();
            const std::string text = error.what();
            EXPECT_NE(text.find("grandes demais"), std::string::npos) << name << ": " << text;
            EXPECT_NE(text.find(std::to_string(c.width) + " × " + std::to_string(c.height)),
                      std::string::npos)
                << text;
        }
        std::filesystem::remove(file);
    }
}

TEST(FfmpegClipDecoder, TheOversizedClipFrameIsRefusedByThePlayer) {
    const std::filesystem::path file =
        platform::PrivateFolder::root() /
        ("oversized-" + std::to_string(QCoreApplication::applicationPid()) + ".y4m");
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("YUV4MPEG2 W16000 H16000 F25:1 Ip A1:1 C420jpeg\nFRAME\n", out);
        std::fclose(out);
    }
    ReviewPlayback player("evt", QUrl::fromLocalFile(QString::fromStdString(file.string())), {},
                          std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return player.failed.peek().has_value(); }));
    EXPECT_NE(player.failed.peek()->find("grandes demais"), std::string::npos) << *player.failed.peek();
    EXPECT_FALSE(player.frameImage.peek());
    EXPECT_FALSE(player.videoSize.peek()) << "the player shows the cannot-play state, not a size";
    player.shutdown();
    std::filesystem::remove(file);
}

TEST(FfmpegClipDecoder, ThePartOfAFrameIsTheSameAsTheWholeFramesPart) {
    // A picture with detail in both colour planes, so that a part cut a sample off shows.
    const std::filesystem::path clip =
        makeTestPictureClip("part-", "testsrc2=size=320x240:rate=25:duration=1",
                            {"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the test clip";
    FfmpegClipDecoder decoder(clip);
    decoder.open();
    const QRect wanted(101, 57, 64, 48);
    decoder.setSizes(FrameSizes{QSize(), 1, true, wanted, wanted.size()});
    const std::optional<DecodedFrame> frame = decoder.frameAt(0.5);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(frame->whole);
    ASSERT_FALSE(frame->detail.isNull());
    // Widened to whole chroma samples, at the same scale.
    EXPECT_TRUE(frame->detailRect.contains(wanted)) << frame->detailRect.x() << "," << frame->detailRect.y();
    EXPECT_LE(frame->detailRect.width(), wanted.width() + 2);
    EXPECT_EQ(frame->detail.size(), frame->detailRect.size());
    const QImage expected = frame->whole->cut(frame->detailRect);
    ASSERT_EQ(expected.size(), frame->detailRect.size());
    double difference = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = expected.pixel(x, y);
            const QRgb b = frame->detail.pixel(x, y);
            difference +=
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    EXPECT_LT(difference / (3.0 * expected.width() * expected.height()), 2.0) << "the part is cut elsewhere";
    std::filesystem::remove(clip);
}

TEST(FfmpegClipDecoder, AWholeFrameKeptAsPlanesCutsWhatItsConversionShows) {
    // The whole frame of a picture shown smaller stays in the decoder's planes; a part cut from it
    // is the same pixels as that part of the frame converted whole (shown at its own size), also
    // where the part starts or ends between two chroma samples.
    const std::filesystem::path clip =
        makeTestPictureClip("whole-", "testsrc2=size=320x240:rate=25:duration=1",
                            {"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the test clip";
    FfmpegClipDecoder decoder(clip);
    decoder.open();
    decoder.setSizes(FrameSizes{QSize(), 1, true, {}, {}});
    const std::optional<DecodedFrame> converted = decoder.frameAt(0.5);
    ASSERT_TRUE(converted && converted->whole);
    decoder.setSizes(FrameSizes{QSize(200, 150), 1, true, {}, {}});
    const std::optional<DecodedFrame> kept = decoder.remake(*converted);
    ASSERT_TRUE(kept && kept->whole);
    EXPECT_EQ(kept->image.size(), QSize(200, 150));
    ASSERT_EQ(kept->whole->size(), QSize(320, 240));
    const QImage reference = converted->whole->cut(QRect(0, 0, 320, 240));
    ASSERT_EQ(reference.size(), QSize(320, 240));
    for (const QRect part :
         {QRect(0, 0, 320, 240), QRect(101, 57, 64, 48), QRect(100, 56, 1, 1), QRect(191, 111, 129, 129)}) {
        const QImage cut = kept->whole->cut(part);
        ASSERT_EQ(cut.size(), part.size()) << part.x() << "," << part.y();
        int differing = 0;
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x < part.width(); ++x) {
                differing +=
                    (cut.pixel(x, y) & 0xffffff) != (reference.pixel(part.x() + x, part.y() + y) & 0xffffff);
            }
        }
        EXPECT_EQ(differing, 0) << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
    }
    EXPECT_TRUE(kept->whole->cut(QRect(300, 200, 21, 8)).isNull()) << "a part beyond the frame is not cut";
    std::filesystem::remove(clip);
}

TEST(FfmpegClipStreaming, AClipServedSlowlyShowsItsFirstFrameBeforeItsLastByteArrives) {
    // Two seconds of a moving test picture, its index ahead of the frames as the engine writes it.
    const std::filesystem::path clip =
        makeTestPictureClip("streamed-", "testsrc2=size=320x240:rate=25:duration=2",
                            {"-c:v", "libx264", "-preset", "veryfast", "-g", "25", "-pix_fmt", "yuv420p",
                             "-movflags", "+faststart"});
    ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the test clip";
    QFile file(QString::fromStdString(clip.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    std::filesystem::remove(clip);

    // About 20 KB a second, in pieces of 1 KB; the last piece waits until the test lets it go.
    orvane::testing::ScriptedHttpServer engine;
    ASSERT_GT(engine.start(), 0);
    orvane::testing::ScriptedResponse answer =
        orvane::testing::ScriptedResponse::http(200, bytes, "video/mp4")
            .split(std::max<int>(4, bytes.size() / 1024));
    answer.pause = 50ms;
    answer.stallBefore = static_cast<int>(answer.chunks.size()) - 1;
    engine.enqueue(answer);
    ReviewPlayback player("evt", engine.url("/api/v1/events/evt/clip"), {{"Authorization", "Bearer t"}},
                          std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return player.frameImage.peek().has_value() || player.failed.peek(); }, 30s));
    EXPECT_FALSE(player.failed.peek()) << player.failed.peek().value_or("");
    // The last piece goes only when the test lets it: a frame shown now came before it.
    ASSERT_TRUE(player.frameImage.peek());
    EXPECT_EQ(player.frameClipTime.peek(), 0.0);
    EXPECT_EQ(player.videoSize.peek(), QSize(320, 240));
    EXPECT_NEAR(player.duration.peek(), 2.0, 0.05);
    ASSERT_EQ(engine.requestCount(), 1);
    EXPECT_EQ(engine.requests()[0].header("authorization"), QByteArray("Bearer t"));

    // The rest arrives and the clip plays to its last frame.
    ASSERT_TRUE(waitUntil([&] { return engine.stalledCount() == 1; }));
    EXPECT_TRUE(player.frameImage.peek()) << "the frame stays while the clip is held";
    engine.releaseStalled();
    player.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return !player.isPlaying.peek(); }, 30s));
    ASSERT_TRUE(player.frameImage.peek());
    EXPECT_NEAR(player.frameClipTime.peek().value_or(0), 2.0 - 1 / 25.0, 1e-3) << "the last frame";
    EXPECT_FALSE(player.failed.peek());
    player.shutdown();
}

INSTANTIATE_TEST_SUITE_P(Codecs, FfmpegPlayback, ::testing::Values("h264", "mpeg4"));

} // namespace
} // namespace orvane::player
