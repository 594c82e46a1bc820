// The player on FFmpeg, on a clip made at test time whose frames each have their own grey level:
// exact seeks, single steps both ways and the last frame.

#include "platform/PrivateFolder.h"
#include "player/FfmpegClipDecoder.h"
#include "player/ReviewPlayback.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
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
    orvane::testing::spinFor(100ms);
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

INSTANTIATE_TEST_SUITE_P(Codecs, FfmpegPlayback, ::testing::Values("h264", "mpeg4"));

} // namespace
} // namespace orvane::player
