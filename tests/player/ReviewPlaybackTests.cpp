// The clip player on a scripted decoder: readiness and the first-frame prime, the one-time opening
// position, exact seeks and their versions, steps made during a seek, quick steps, the fallback seek
// of a step, what the operator does while the clip still downloads, the sizes the stills are made
// at, playing to the end, and shutdown.

#include "ScriptedClipDecoder.h"
#include "connection/BoundedDownloader.h"
#include "platform/Clock.h"
#include "platform/PrivateFolder.h"
#include "player/ReviewPlayback.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace orvane::player::testing {
namespace {

using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

class ReviewPlaybackTest : public ::testing::Test {
protected:
    std::unique_ptr<ReviewPlayback> make(ScriptedClip clip, std::optional<std::filesystem::path> file = {},
                                         QUrl url = QUrl::fromLocalFile("/nowhere/clip.mp4"),
                                         platform::Clock& clock = platform::Clock::system()) {
        std::shared_ptr<ScriptedClipControl> shared = control;
        auto factory = [clip, shared](const std::filesystem::path&) -> std::unique_ptr<ClipDecoder> {
            return std::make_unique<ScriptedClipDecoder>(clip, shared);
        };
        return std::make_unique<ReviewPlayback>("evt_1", std::move(url), ReviewPlayback::HeaderMap{},
                                                std::move(file), factory, clock);
    }

    static int shownFrame(const ReviewPlayback& player) {
        return player.frameImage.peek() ? ScriptedClipDecoder::frameNumber(player.frameImage.peek()->image)
                                        : -1;
    }

    static bool settled(const ReviewPlayback& player) {
        return !player.seeking() && player.frameImage.peek().has_value();
    }

    // Has the decoding thread make the still on screen again at another size and waits for it: what
    // the thread was given before has then reached the player, so a frame that did not come was
    // not made. The still keeps its frame.
    static bool passMarker(ReviewPlayback& player) {
        const QSize size = player.frameImage.peek() && player.frameImage.peek()->image.size() == QSize(16, 12)
                               ? QSize(24, 18)
                               : QSize(16, 12);
        player.setShownSize(size);
        return waitUntil(
            [&] { return player.frameImage.peek() && player.frameImage.peek()->image.size() == size; });
    }

    std::shared_ptr<ScriptedClipControl> control = std::make_shared<ScriptedClipControl>();
};

// A clip that opens with frames of no size (a decoder that refused them, a clip without video) is
// told as one that cannot play; it never waits for a first frame.
TEST_F(ReviewPlaybackTest, AClipWhoseFramesHaveNoSizeFailsInsteadOfPreparing) {
    for (const std::optional<QSize>& size : {std::optional<QSize>(), std::optional<QSize>(QSize(0, 0))}) {
        ScriptedClip clip = ScriptedClip::regular(10, 10);
        clip.info.videoSize = size;
        auto player = make(clip);
        ASSERT_TRUE(waitUntil([&] { return player->failed.peek().has_value(); }));
        EXPECT_EQ(*player->failed.peek(),
                  "O clipe abriu, mas os quadros dele não puderam ser decodificados.");
        EXPECT_FALSE(player->frameImage.peek());
        EXPECT_FALSE(player->videoSize.peek());
        player->shutdown();
    }
}

TEST_F(ReviewPlaybackTest, PrimesTheFirstFrameOnlyOnceReady) {
    control->holdOpen(true);
    auto player = make(ScriptedClip::regular(30, 25, 0.02));
    ASSERT_TRUE(waitUntil([&] { return control->waiting() == 1; }));
    EXPECT_FALSE(player->isReady.peek());
    EXPECT_FALSE(player->autoStart(0.5)) << "not ready yet";
    EXPECT_EQ(player->opening.peek(), OpeningPosition{});
    EXPECT_FALSE(player->frameImage.peek());

    control->pass();
    ASSERT_TRUE(waitUntil([&] { return settled(*player); }));
    EXPECT_TRUE(player->isReady.peek());
    EXPECT_TRUE(player->primed());
    EXPECT_EQ(player->videoSize.peek(), QSize(8, 6));
    EXPECT_DOUBLE_EQ(player->duration.peek(), 0.02 + 30 / 25.0);
    EXPECT_DOUBLE_EQ(player->firstPresentableTime.peek(), 0.02);
    EXPECT_EQ(shownFrame(*player), 0);
    EXPECT_DOUBLE_EQ(*player->frameClipTime.peek(), 0.02);
    EXPECT_EQ(player->opening.peek(), OpeningPosition{}) << "the prime is no operator action";
    player->shutdown();
}

TEST_F(ReviewPlaybackTest, TheOpeningPositionIsAppliedOnceAndNeverAgainstTheOperator) {
    auto player = make(ScriptedClip::regular(30, 25));
    ASSERT_TRUE(waitUntil([&] { return settled(*player); }));
    EXPECT_TRUE(player->autoStart(0.5));
    EXPECT_EQ(player->opening.peek(), (OpeningPosition{true, false}));
    ASSERT_TRUE(waitUntil([&] { return settled(*player) && shownFrame(*player) == 12; }));
    EXPECT_DOUBLE_EQ(player->currentTime.peek(), 0.5);
    EXPECT_FALSE(player->autoStart(0.1)) << "a second start";

    auto fresh = make(ScriptedClip::regular(30, 25));
    ASSERT_TRUE(waitUntil([&] { return settled(*fresh); }));
    fresh->step(0, 25);
    EXPECT_EQ(fresh->opening.peek(), (OpeningPosition{true, true}))
        << "a step of 0 only pauses and takes over";
    EXPECT_FALSE(fresh->autoStart(0.5));
    player->shutdown();
    fresh->shutdown();
}

TEST_F(ReviewPlaybackTest, OnlyTheLatestSeekEndsTheSeekingState) {
    auto player = make(ScriptedClip::regular(30, 25));
    ASSERT_TRUE(waitUntil([&] { return settled(*player); }));
    control->holdSeeks(true);
    player->seek(0.2);
    ASSERT_TRUE(waitUntil([&] { return control->waiting() == 1; })) << "the older seek is under way";
    player->seek(0.6);
    EXPECT_EQ(player->seekVersion(), 3);
    EXPECT_FALSE(player->frameImage.peek()) << "a seek clears the still";
    control->pass(); // the older seek finishes first
    // The decoding thread posted the older seek's end before it took up the newer one, which is held.
    ASSERT_TRUE(waitUntil([&] { return control->calls().size() >= 3 && control->waiting() == 1; }));
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_TRUE(player->seeking()) << "the superseded completion changes nothing";
    EXPECT_FALSE(player->frameImage.peek());
    EXPECT_EQ(player->pendingSeekPosition(), 0.6);
    control->pass();
    ASSERT_TRUE(waitUntil([&] { return settled(*player); }));
    EXPECT_EQ(shownFrame(*player), 15);
    EXPECT_DOUBLE_EQ(player->currentTime.peek(), 0.6);
    player->shutdown();
}

TEST_F(ReviewPlaybackTest, ADragOfManySeeksDecodesOnlyTheNewest) {
    auto player = make(ScriptedClip::regular(120, 25));
    ASSERT_TRUE(waitUntil([&] { return settled(*player); }));
    const int before = control->framesDecoded();
    control->holdSeeks(true);
    player->seek(0.1);
    ASSERT_TRUE(waitUntil([&] { return control->waiting() == 1; })) << "one seek is under way";
    // A drag: a hundred values while the first is still decoding.
    for (int i = 1; i <= 100; ++i) {
        player->seek(i * 0.04);
    }
    control->holdSeeks(false);
    ASSERT_TRUE(waitUntil([&] { return settled(*player); }));
    ASSERT_TRUE(passMarker(*player));
    EXPECT_LE(control->framesDecoded() - before, 2)
        << "the seek under way ends at its next frame and only the newest is started";
    EXPECT_EQ(shownFrame(*player), 100);
    EXPECT_DOUBLE_EQ(player->currentTime.peek(), 4.0);
    EXPECT_FALSE(player->seeking());
    player->shutdown();
}

TEST_F(ReviewPlaybackTest, StepsDuringASeekAreMadeTogetherFromTheSeeksFrame) {
    auto player = make(ScriptedClip::regular(30, 25));
    ASSERT_TRUE(waitUntil([&] { return settled(*player); }));
    control->holdSeeks(true);
    player->seek(0.4);
    player->step(1, 25);
    player->step(1, 25);
    player->step(1, 25);
    EXPECT_EQ(player->pendingNativeSteps(), 3);
    control->holdSeeks(false);
    ASSERT_TRUE(waitUntil([&] { return settled(*player) && shownFrame(*player) == 13; }));
    EXPECT_EQ(player->pendingNativeSteps(), 0);
    EXPECT_DOUBLE_EQ(*player->frameClipTime.peek(), 13 / 25.0);

    // A new seek before the frame is decoded drops the steps.
    control->holdSeeks(true);
    player->seek(0.2);
    player->step(2, 25);
    player->seek(0.8);
    EXPECT_EQ(player->pendingNativeSteps(), 0);
    control->holdSeeks(false);
    ASSERT_TRUE(waitUntil([&] { return settled(*player) && shownFrame(*player) == 20; }));
    ASSERT_TRUE(passMarker(*player));
    EXPECT_EQ(shownFrame(*player), 20);

    // Back and forth from the shown frame.
    player->step(-2, 25);
    ASSERT_TRUE(waitUntil([&] { return shownFrame(*player) == 18; }));
    player->step(1, 25);
    ASSERT_TRUE(waitUntil([&] { return shownFrame(*player) == 19; }));
    player->shutdown();
}

TEST_F(ReviewPlaybackTest, QuickStepsAddUp) {
    auto player = make(ScriptedClip::regular(30, 25));
    ASSERT_TRUE(waitUntil([&] { return settled(*player); }));
    // Each click comes before the frame of the one before it is back.
    for (int i = 0; i < 5; ++i) {
        player->step(1, 25);
    }
    ASSERT_TRUE(waitUntil([&] { return shownFrame(*player) == 5; }));
    for (int i = 0; i < 3; ++i) {
        player->step(-1, 25);
    }
    ASSERT_TRUE(waitUntil([&] { return shownFrame(*player) == 2; }));
    ASSERT_TRUE(passMarker(*player));
    EXPECT_EQ(shownFrame(*player), 2);

    // A step made while playing goes from the frame on screen, wherever decoding got to.
    player->togglePlay();
    ASSERT_TRUE(waitUntil([&] { return shownFrame(*player) >= 4; }));
    player->step(1, 25);
    const int from = static_cast<int>(std::lround(*player->decodedFrameTime() * 25));
    ASSERT_TRUE(waitUntil([&] { return !player->isPlaying.peek() && shownFrame(*player) == from + 1; }));
    ASSERT_TRUE(passMarker(*player));
    EXPECT_EQ(shownFrame(*player), from + 1);
    player->shutdown();
}

TEST_F(ReviewPlaybackTest, WhatTheOperatorDoesDuringTheDownloadIsDoneOnceTheClipIsThere) {
    struct Case {
        const char* what;
        std::function<void(ReviewPlayback&)> act;
        int frame;
    };
    const Case cases[] = {
        {"the position bar, or a jump to the event or the object", [](ReviewPlayback& p) { p.seek(0.4); },
         10},
        {"the next frame", [](ReviewPlayback& p) { p.step(1, 25); }, 1},
        {"the next frame twice",
         [](ReviewPlayback& p) {
             p.step(1, 25);
             p.step(1, 25);
         },
         2},
        {"the previous frame", [](ReviewPlayback& p) { p.step(-1, 25); }, 0},
    };
    for (const Case& c : cases) {
        ScriptedHttpServer engine;
        ASSERT_GT(engine.start(), 0);
        engine.enqueue(ScriptedResponse::http(200, "clip bytes", "video/mp4").stalled(0));
        auto player = make(ScriptedClip::regular(30, 25), std::nullopt, engine.url("/api/v1/events/e/clip"));
        ASSERT_TRUE(waitUntil([&] { return engine.stalledCount() == 1; })) << c.what;
        c.act(*player);
        EXPECT_FALSE(player->isReady.peek()) << c.what << ": still downloading";
        engine.releaseStalled();
        ASSERT_TRUE(waitUntil([&] { return settled(*player) && shownFrame(*player) == c.frame; }))
            << c.what << ": shows " << shownFrame(*player) << (player->seeking() ? ", seeking" : "");
        player->togglePlay();
        ASSERT_TRUE(waitUntil([&] { return shownFrame(*player) > c.frame + 1; })) << c.what << ": plays";
        player->shutdown();
    }

    // Play pressed during the download plays once the clip is there.
    ScriptedHttpServer engine;
    ASSERT_GT(engine.start(), 0);
    engine.enqueue(ScriptedResponse::http(200, "clip bytes", "video/mp4").stalled(0));
    auto player = make(ScriptedClip::regular(30, 25), std::nullopt, engine.url("/api/v1/events/e/clip"));
    ASSERT_TRUE(waitUntil([&] { return engine.stalledCount() == 1; }));
    player->togglePlay();
    engine.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return shownFrame(*player) >= 3; }));
    player->shutdown();
}

TEST_F(ReviewPlaybackTest, AStalledTransferSaysForHowLongUntilBytesFlowAgain) {
    ScriptedHttpServer engine;
    ASSERT_GT(engine.start(), 0);
    engine.enqueue(ScriptedResponse::http(200, QByteArray(4000, 'x'), "video/mp4").split(4).stalled(2));
    auto player = make(ScriptedClip::regular(30, 25), std::nullopt, engine.url("/api/v1/events/e/clip"));
    ASSERT_TRUE(waitUntil([&] { return engine.stalledCount() == 1; }));
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<std::int64_t> stalled = player->transferStalledFor.peek();
            return stalled && *stalled >= ReviewPlayback::stallNotice.count();
        },
        20s));
    EXPECT_FALSE(player->failed.peek()) << "a stall is not a failure until the transfer gives up";
    engine.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return !player->transferStalledFor.peek().has_value(); }));
    player->shutdown();
}

// The transfer's idle limit runs on the player's clock: a transfer that stops for that long fails
// naming the stall, not the video, and says for how long it stalled until then.
TEST_F(ReviewPlaybackTest, ATransferThatStaysStalledFailsNamingTheStall) {
    platform::ManualClock clock;
    ScriptedHttpServer engine;
    ASSERT_GT(engine.start(), 0);
    engine.enqueue(ScriptedResponse::http(200, QByteArray(4000, 'x'), "video/mp4").split(4).stalled(2));
    auto player =
        make(ScriptedClip::regular(30, 25), std::nullopt, engine.url("/api/v1/events/e/clip"), clock);
    ASSERT_TRUE(waitUntil([&] { return engine.stalledCount() == 1; }));
    std::int64_t longestStall = 0;
    const auto idle =
        std::chrono::duration_cast<std::chrono::seconds>(connection::BoundedDownloader::limits.idle);
    // Second by second, past the limit; the bytes sent before the stall may land on any of them.
    for (std::int64_t second = 0; second < 2 * idle.count() && !player->failed.peek(); ++second) {
        clock.advance(1s);
        QCoreApplication::processEvents();
        longestStall = std::max(longestStall, player->transferStalledFor.peek().value_or(0));
    }
    ASSERT_TRUE(waitUntil([&] { return player->failed.peek().has_value(); }));
    EXPECT_EQ(*player->failed.peek(), "A transferência do clipe parou: quase nada chegou do motor em " +
                                          std::to_string(idle.count()) + " s.");
    EXPECT_GE(longestStall, ReviewPlayback::stallNotice.count()) << "the stall was told before it failed";
    EXPECT_FALSE(player->transferStalledFor.peek()) << "an ended transfer is no longer stalled";
    engine.releaseStalled();
    player->shutdown();
}

TEST_F(ReviewPlaybackTest, StillsAreMadeAtTheShownSizeAndWholeOnlyWhileHeld) {
    auto player = make(ScriptedClip::regular(30, 25));
    ASSERT_TRUE(waitUntil([&] { return settled(*player); }));
    player->step(3, 25);
    ASSERT_TRUE(waitUntil([&] { return shownFrame(*player) == 3; }));
    EXPECT_EQ(player->frameImage.peek()->image.size(), QSize(8, 6)) << "no size told: the frame's own";
    EXPECT_FALSE(player->frameImage.peek()->whole);
    const double playhead = player->currentTime.peek();

    // The frame on screen is made again at the size the view shows, and the playhead stays.
    player->setShownSize(QSize(40, 30), 2);
    ASSERT_TRUE(waitUntil([&] { return player->frameImage.peek()->image.size() == QSize(40, 30); }));
    EXPECT_EQ(player->frameImage.peek()->image.devicePixelRatio(), 2);
    EXPECT_EQ(shownFrame(*player), 3);
    EXPECT_EQ(player->currentTime.peek(), playhead);
    EXPECT_EQ(control->sizes(), (FrameSizes{QSize(40, 30), 2, false, {}, {}}));
    EXPECT_FALSE(player->frameImage.peek()->whole) << "no whole frame unless held";

    // Two holds: whole frames until the last goes, on the frame on screen and the later ones.
    std::shared_ptr<void> lens = player->holdWholeFrames();
    std::shared_ptr<void> card = player->holdWholeFrames();
    ASSERT_TRUE(waitUntil([&] { return player->frameImage.peek()->whole != nullptr; }));
    EXPECT_EQ(player->frameImage.peek()->whole->size(), QSize(8, 6));
    player->step(1, 25);
    ASSERT_TRUE(waitUntil([&] { return shownFrame(*player) == 4; }));
    EXPECT_EQ(player->frameImage.peek()->image.size(), QSize(40, 30));
    EXPECT_TRUE(player->frameImage.peek()->whole);
    lens.reset();
    // The still made again after the lens went still carries the whole frame the card needs.
    player->setShownSize(QSize(20, 15), 2);
    ASSERT_TRUE(waitUntil([&] { return player->frameImage.peek()->image.size() == QSize(20, 15); }));
    EXPECT_TRUE(player->frameImage.peek()->whole);
    card.reset();
    ASSERT_TRUE(waitUntil([&] { return !player->frameImage.peek()->whole; }));
    EXPECT_EQ(shownFrame(*player), 4);

    // A view's hold follows its player and may outlive it.
    WholeFrames held;
    held.holdOn(player.get());
    EXPECT_TRUE(player->frameSizes().whole);
    held.holdOn(nullptr);
    EXPECT_FALSE(player->frameSizes().whole);
    held.holdOn(player.get());
    player->shutdown();
    player.reset();
    held.holdOn(nullptr);
    EXPECT_FALSE(held.held());
}

TEST_F(ReviewPlaybackTest, AStepThatCannotBeMadeSeeksIntoTheMiddleOfTheTargetFrame) {
    control->holdOpen(true); // nothing can step before the clip is open
    auto player = make(ScriptedClip::regular(100, 25));
    player->seek(2.0);
    ASSERT_EQ(player->pendingSeekPosition(), 2.0);
    player->step(-1, 25);
    ASSERT_TRUE(player->pendingSeekPosition());
    const double first = *player->pendingSeekPosition();
    EXPECT_GE(first, 1.96);
    EXPECT_LT(first, 2.00) << "inside frame 49";
    EXPECT_DOUBLE_EQ(first, 1.98);
    player->step(-1, 25);
    const double second = *player->pendingSeekPosition();
    EXPECT_GE(second, 1.92);
    EXPECT_LT(second, 1.96) << "inside frame 48";
    const std::int64_t version = player->seekVersion();
    player->step(-1, 0);
    EXPECT_EQ(player->seekVersion(), version) << "without a rate there is no fallback";
    player->shutdown();
}

TEST_F(ReviewPlaybackTest, SeekTargetsLieOnTheGridAndInsideTheClip) {
    EXPECT_EQ(ReviewPlayback::seekTicks(1.234567, 0), 74074);
    EXPECT_EQ(ReviewPlayback::seekTicks(0, 0.00017), 11);
    EXPECT_EQ(ReviewPlayback::seekTicks(0.5, 0.5), 30000);

    control->holdOpen(true);
    auto player = make(ScriptedClip::regular(30, 25, 0.5));
    player->seek(-1);
    EXPECT_EQ(player->pendingSeekPosition(), 0.0) << "before the track range: 0";
    control->holdOpen(false);
    ASSERT_TRUE(waitUntil([&] { return settled(*player); }));
    player->seek(-1);
    EXPECT_EQ(player->pendingSeekPosition(), 0.5);
    player->seek(99);
    EXPECT_EQ(player->pendingSeekPosition(), player->duration.peek());
    const std::int64_t version = player->seekVersion();
    player->seek(std::numeric_limits<double>::infinity());
    EXPECT_EQ(player->seekVersion(), version);
    ASSERT_TRUE(waitUntil([&] { return settled(*player); }));
    EXPECT_EQ(shownFrame(*player), 29) << "the last frame is reachable";
    player->shutdown();
}

TEST_F(ReviewPlaybackTest, PlaysToTheEndAndRestartsFromTheStart) {
    for (const double fps : {25.0, 10.0, 4.0}) {
        auto player = make(ScriptedClip::regular(20, fps));
        ASSERT_TRUE(waitUntil([&] { return settled(*player); }));
        player->setRate(fps);
        player->togglePlay();
        EXPECT_TRUE(player->isPlaying.peek());
        ASSERT_TRUE(waitUntil([&] { return !player->isPlaying.peek(); }, 30s)) << fps;
        EXPECT_EQ(shownFrame(*player), 19) << fps;
        EXPECT_TRUE(player->atEnd()) << fps;
        // At the end a play goes back to the first presentable time first.
        player->togglePlay();
        EXPECT_EQ(player->pendingSeekPosition(), 0.0) << fps << " frames a second";
        player->togglePlay();
        EXPECT_FALSE(player->isPlaying.peek());
        player->shutdown();
    }
}

TEST_F(ReviewPlaybackTest, TheEndIsTheLastFrameAtAnyRate) {
    struct Case {
        int frames;
        double fps;
        double at;
        bool end;
    };
    const Case cases[] = {
        {250, 25, 9.95, true},   // 0.05 s before the end of 10 s
        {250, 25, 9.94, false},  // plays on from there
        {130, 10, 12.9, true},   // the last frame's own time, 0.1 s before the end
        {130, 10, 12.89, false}, // the frame before it
    };
    for (const Case& c : cases) {
        auto player = make(ScriptedClip::regular(c.frames, c.fps));
        ASSERT_TRUE(waitUntil([&] { return settled(*player); }));
        player->seek(c.at);
        ASSERT_TRUE(waitUntil([&] { return settled(*player); }));
        EXPECT_EQ(player->atEnd(), c.end) << c.at << " of " << player->duration.peek();
        player->shutdown();
    }
}

TEST_F(ReviewPlaybackTest, AFailedOpenReportsItsTextAndMakesNoStill) {
    ScriptedClip broken = ScriptedClip::regular(10, 25);
    broken.openFailure = "Falha ao carregar o clipe.";
    auto player = make(broken);
    ASSERT_TRUE(waitUntil([&] { return player->failed.peek().has_value(); }));
    EXPECT_EQ(*player->failed.peek(), "Falha ao carregar o clipe.");
    EXPECT_FALSE(player->isReady.peek());
    player->noteDisplayReady();
    EXPECT_FALSE(player->isDisplayReady.peek());
    player->shutdown();
}

TEST_F(ReviewPlaybackTest, AClipThatOpensButYieldsNoFrameFailsSayingSo) {
    ScriptedClip empty = ScriptedClip::regular(10, 25);
    empty.frameTimes.clear();
    auto player = make(empty);
    ASSERT_TRUE(waitUntil([&] { return player->failed.peek().has_value(); }));
    EXPECT_TRUE(player->isReady.peek());
    EXPECT_EQ(*player->failed.peek(), "O clipe abriu, mas os quadros dele não puderam ser decodificados.");
    EXPECT_FALSE(player->frameImage.peek());
    player->shutdown();
}

TEST_F(ReviewPlaybackTest, ShutdownDeletesTheOwnedFileAndIgnoresLateResults) {
    const std::filesystem::path file =
        platform::PrivateFolder::root() / ("playback-test-" + std::to_string(::getpid()) + ".mp4");
    std::ofstream(file) << "clip";
    ASSERT_TRUE(std::filesystem::exists(file));
    auto player = make(ScriptedClip::regular(30, 25), file);
    ASSERT_TRUE(waitUntil([&] { return settled(*player); }));
    player->noteDisplayReady();
    EXPECT_TRUE(player->isDisplayReady.peek());
    control->holdSeeks(true);
    player->seek(0.4);
    ASSERT_TRUE(waitUntil([&] { return control->waiting() == 1; }));
    player->shutdown(); // interrupts the held seek
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(player->isShutdown());
    EXPECT_FALSE(player->frameImage.peek());
    // The shutdown ended the decoding thread: what it posted before is delivered now.
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_FALSE(player->frameImage.peek());
    EXPECT_FALSE(player->autoStart(1));

    // A streamed clip (no owned file) removes nothing.
    auto streamed = make(ScriptedClip::regular(5, 25));
    streamed->shutdown();
    EXPECT_FALSE(streamed->temporaryFile);
}

TEST_F(ReviewPlaybackTest, DestroyingThePlayerWhileItDecodesIsSafe) {
    control->holdSeeks(true);
    auto player = make(ScriptedClip::regular(30, 25));
    ASSERT_TRUE(waitUntil([&] { return control->waiting() == 1; })); // the prime's seek is held
    player.reset();
    // The player ended its decoding thread as it went; what the thread posted is delivered now, where
    // the sanitizers see it touch the player if it does.
    ASSERT_TRUE(orvane::testing::settle());
    SUCCEED();
}

} // namespace
} // namespace orvane::player::testing
