// The decisions of the event playback view: when the clip moves to its opening position, what the
// picture shows, which status row explains the marker, which track a click picks, where the event
// lies in the clip, the rate of single-frame steps and the measured image's size.

#include "playback/PlaybackRules.h"

#include <cmath>
#include <gtest/gtest.h>

namespace orvane::playback::PlaybackRules {
namespace {

// Runs the view's decision functions on hand-built inputs, with no window, engine or model behind
// them. Most tests hold a table whose rows pair inputs with the answer wanted, and a loop at the
// end makes the call and prints what identifies the row that failed. The boolean inputs are mostly
// given by position, so a field added to or moved within an input struct changes what the rows
// mean without a compile error. Two helpers build the event and replay records that the step rate
// and measurement size tests share.
TEST(PlaybackRules, OpeningWaitsForAllItsDataAndAMarkedEventNeedsNoTracks) {
    // The baseline already proceeds, so a row that breaks one condition shows that this condition
    // alone is enough to hold the opening back.
    const OpeningInputs all{true, true, false, true, false, true, true, false};
    struct Case {
        const char* what;
        OpeningInputs in;
        OpeningStep expected;
    };
    // Works on a copy, so a row's change never reaches the baseline or the next row. The parameter
    // is generic because every lambda passed in has its own type.
    auto with = [&](auto change) {
        OpeningInputs in = all;
        change(in);
        return in;
    };
    const Case cases[] = {
        {"everything present", all, OpeningStep::proceed},
        {"no player of this event", with([](auto& i) { i.playerOfThisEvent = false; }), OpeningStep::wait},
        {"player not ready", with([](auto& i) { i.playerReady = false; }), OpeningStep::wait},
        {"already spent", with([](auto& i) { i.openingSpent = true; }), OpeningStep::wait},
        {"timeline unusable", with([](auto& i) { i.timelineUsable = false; }), OpeningStep::wait},
        {"replay data loading", with([](auto& i) { i.replayLoading = true; }), OpeningStep::wait},
        {"no tracks, not manual", with([](auto& i) { i.tracksStored = false; }), OpeningStep::wait},
        {"no tracks, manual", with([](auto& i) {
             // Both flags are needed here: with the tracks gone and nothing else changed, the row
             // above waits. The manual flag is what lifts the need for tracks.
             i.tracksStored = false;
             i.eventManual = true;
         }),
         OpeningStep::proceed},
        {"no tracks, manual flag but event not loaded", with([](auto& i) {
             // Differs from the row above only in eventLoaded, and that turns the answer back to
             // wait: the manual flag counts only once the event is loaded. With tracks stored, the
             // next row proceeds without the event.
             i.tracksStored = false;
             i.eventManual = true;
             i.eventLoaded = false;
         }),
         OpeningStep::wait},
        {"tracks of an event not loaded", with([](auto& i) { i.eventLoaded = false; }), OpeningStep::proceed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(openingStep(c.in), c.expected) << c.what;
    }
}

// The rows follow the order of precedence. {true, true, true, true, false} still gives
// playerFailed although the download and fetch inputs are set too, because a failed player is
// decided first. The last input picks the OverPoster variant, except for a working player, which
// covers the poster anyway.
TEST(PlaybackRules, ContentRowsInOrder) {
    struct Case {
        ContentInputs in;
        Content expected;
    };
    const Case cases[] = {
        {{true, true, false, false, true}, Content::playerFailedOverPoster},
        {{true, true, true, true, false}, Content::playerFailed},
        {{true, false, true, true, true}, Content::player},
        // A player of another event counts as none: the download rows apply.
        {{false, true, true, false, true}, Content::downloadingOverPoster},
        {{false, false, true, true, false}, Content::downloading},
        {{false, false, false, true, true}, Content::fetchFailedOverPoster},
        {{false, false, false, true, false}, Content::fetchFailed},
        {{false, false, false, false, true}, Content::clipStateOverPoster},
        {{false, false, false, false, false}, Content::clipState},
    };
    for (const Case& c : cases) {
        // The rows have no names, so the number of the expected value tells them apart; each value
        // is expected by exactly one row.
        EXPECT_EQ(content(c.in), c.expected) << static_cast<int>(c.expected);
    }
}

TEST(PlaybackRules, StatusRowFallsThroughUnavailablePreparingTrackAndNoTrack) {
    struct Case {
        const char* what;
        MarkerRowInputs in;
        MarkerRow expected;
    };
    // The first seven rows give six values and rely on the last two members being off by default.
    // Those two rank differently against an unusable timeline: a description being read comes
    // before it and gives preparing, while a downloading clip comes after it and gives
    // timelineUnavailable.
    const Case cases[] = {
        {"unusable timeline wins", {true, true, false, false, false, true}, MarkerRow::timelineUnavailable},
        {"loading player", {false, true, false, false, false, true}, MarkerRow::preparing},
        {"first frame shown", {false, true, false, true, false, true}, MarkerRow::marker},
        {"still decoded", {false, true, false, false, true, false}, MarkerRow::noTrack},
        {"failed player", {false, true, true, false, false, true}, MarkerRow::marker},
        {"player of another event", {false, false, false, false, false, true}, MarkerRow::marker},
        {"no track", {false, false, false, false, false, false}, MarkerRow::noTrack},
        // What is still on its way is told as coming.
        {"description being read",
         {true, false, false, false, false, true, true, false},
         MarkerRow::preparing},
        {"clip downloading, no player yet",
         {false, false, false, false, false, true, false, true},
         MarkerRow::preparing},
        {"clip downloading, unusable timeline",
         {true, false, false, false, false, true, false, true},
         MarkerRow::timelineUnavailable},
        {"downloaded, player of this event shows",
         {false, true, false, true, false, true, false, true},
         MarkerRow::marker},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(markerRow(c.in), c.expected) << c.what;
    }
}

// A 1920x1080 measurement shown on a 1280x720 video in an 800x450 area: 1 measured pixel is
// 800/1920 points.
TEST(PlaybackRules, ClickPicksTheNearestMeasuredTrackWithin40Points) {
    // Area, video and measurement are all 16:9, so the picture fills the area without bars and a
    // position converts by scale alone, the same on both axes.
    const QSizeF bounds(800, 450);
    const QSizeF video(1280, 720);
    const QSizeF measurement(1920, 1080);
    const double k = 800.0 / 1920.0;
    // With k at about 0.4167, at(140) is 336 measured pixels and at(100) is 240, which puts that
    // candidate 40 points from a click at 100.
    auto at = [&](double points) { return points / k; }; // measurement pixels for a distance in points
    struct Case {
        const char* what;
        std::vector<PickCandidate> candidates;
        QPointF click;
        std::optional<std::string> expected;
    };
    // The limit is exclusive: 39.9 points picks, 40 does not. Being measured ranks before being
    // near, so distance decides only between candidates of the same kind. The NaN candidate stands
    // first in its list to show that it cannot become the best so far and block the valid one
    // after it.
    const Case cases[] = {
        {"39.9 points away", {{"a", at(100 + 39.9), at(100), true}}, {100, 100}, "a"},
        {"40 points away", {{"a", at(140), at(100), true}}, {100, 100}, std::nullopt},
        {"measured at 35 beats repeated at 5",
         {{"r", at(105), at(100), false}, {"m", at(135), at(100), true}},
         {100, 100},
         "m"},
        {"only a repeated one", {{"r", at(105), at(100), false}}, {100, 100}, "r"},
        {"equal distances keep the earlier",
         {{"first", at(110), at(100), true}, {"second", at(90), at(100), true}},
         {100, 100},
         "first"},
        {"a NaN position is skipped",
         {{"n", std::nan(""), 0, true}, {"a", at(100), at(100), true}},
         {100, 100},
         "a"},
        {"no candidates", {}, {100, 100}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pickTrack(c.candidates, c.click, bounds, video, measurement), c.expected) << c.what;
    }

    // In a 800x600 area the video lies from y 75 to 525: a click in the bars does nothing, even over
    // a marker near the edge.
    const std::vector<PickCandidate> edge{{"a", 100, 0, true}};
    // The marker at measured y 0 is drawn at y 75, the top edge of the video. A click at 70 is
    // only 5 points away, well within reach, and is still refused because it falls in the bar; at
    // 76 it is inside and picks.
    EXPECT_FALSE(pickTrack(edge, {100 * k, 70}, QSizeF(800, 600), video, measurement));
    EXPECT_EQ(pickTrack(edge, {100 * k, 76}, QSizeF(800, 600), video, measurement), "a");
    // Proportions apart (1440x1080 against 1920x1080): clicks do nothing.
    EXPECT_FALSE(pickTrack({{"a", 100, 100, true}}, {100 * 800.0 / 1440, 100 * 450.0 / 1080}, bounds,
                           QSizeF(1920, 1080), QSizeF(1440, 1080)));
    // An area without width gives no scale to convert the click with, so nothing is picked.
    EXPECT_FALSE(pickTrack({{"a", 1, 1, true}}, {1, 1}, QSizeF(0, 450), video, measurement));
}

TEST(PlaybackRules, ProportionsAgreeUpToTwoPercentOfTheLargerRatio) {
    // 1.0 against 1.02: 2 % of 1.02 is 0.0204, more than the 0.02 difference.
    EXPECT_TRUE(proportionsAgree(QSizeF(100, 100), QSizeF(102, 100)));
    // Exactly at the limit, which must pass. In doubles 1 - 0.98 comes out a little above 0.02, so
    // a bare comparison of that difference with 0.02 would refuse this pair.
    EXPECT_TRUE(proportionsAgree(QSizeF(98, 100), QSizeF(100, 100)));
    // 0.979 against 1.0 differs by 0.021, just past the limit of 0.02.
    EXPECT_FALSE(proportionsAgree(QSizeF(97.9, 100), QSizeF(100, 100)));
    EXPECT_FALSE(proportionsAgree(QSizeF(0, 100), QSizeF(100, 100)));
    // Every ordering comparison with NaN is false, so a check that only looks for a difference
    // above the limit would let this size through.
    EXPECT_FALSE(proportionsAgree(QSizeF(100, 100), QSizeF(100, std::nan(""))));
}

// Without a rate the event gets no clip record at all, which is a different case from a clip whose
// rate is missing.
records::Event eventWith(std::optional<double> clipFps,
                         std::optional<std::int64_t> calibration = std::nullopt) {
    records::Event event;
    event.id = "e1";
    event.sceneId = "s1";
    event.calibrationVersion = calibration;
    if (clipFps) {
        event.clip = records::ClipInfo{};
        event.clip->fps = *clipFps;
    }
    return event;
}

// The clip record is always present and only its rate may be missing. One side is enough to create
// the measurement frame, so a frame with a width and no height can be built.
records::ReplayMetadata metadataWith(std::optional<double> fps, std::optional<double> width = std::nullopt,
                                     std::optional<double> height = std::nullopt) {
    records::ReplayMetadata metadata;
    metadata.clip = records::ReplayClip{};
    metadata.clip->fps = fps;
    if (width || height) {
        metadata.measurementFrame = records::ReplayMeasurementFrame{width, height, std::nullopt};
    }
    return metadata;
}

// A rate of 0 and a missing rate part ways: 0 in the replay clip ends the search and gives 25 even
// though the event says 30, while a missing one passes on to the event's clip.
TEST(PlaybackRules, StepRateComesFromTheReplayClipThenTheEventClip) {
    struct Case {
        const char* what;
        std::optional<records::ReplayMetadata> metadata;
        std::optional<records::Event> event;
        double expected;
    };
    // Built in two steps because eventWith adds a clip only together with a rate.
    records::Event clipWithoutRate = eventWith(25);
    clipWithoutRate.clip->fps.reset();
    const Case cases[] = {
        {"replay clip rate", metadataWith(50), eventWith(30), 50},
        {"replay clip rate 0 means 25 even with an event rate", metadataWith(0), eventWith(30), 25},
        {"no replay rate: the event clip's", metadataWith(std::nullopt), eventWith(30), 30},
        {"event clip rate 0", std::nullopt, eventWith(0), 25},
        {"event clip without a rate", std::nullopt, clipWithoutRate, 25},
        {"nothing known", std::nullopt, std::nullopt, 25},
    };
    for (const Case& c : cases) {
        // The metadata goes in as a pointer, with null for none; it points into the row, which
        // outlives the call.
        EXPECT_DOUBLE_EQ(stepFPS(c.metadata ? &*c.metadata : nullptr, c.event), c.expected) << c.what;
    }
}

TEST(PlaybackRules, MeasurementSizeFromTheReplayFrameElseAMatchingCalibration) {
    // Has the scene id that eventWith gives its events, so the calibration version is what the
    // last rows turn on: 4 matches, 3 or none does not.
    records::Scene scene;
    scene.id = "s1";
    scene.calibration = records::Calibration{};
    scene.calibration->version = 4;
    scene.calibration->imageWidth = 1280;
    scene.calibration->imageHeight = 720;
    struct Case {
        const char* what;
        std::optional<records::ReplayMetadata> metadata;
        std::optional<records::Event> event;
        std::optional<QSizeF> expected;
    };
    const Case cases[] = {
        {"the replay's frame", metadataWith(25, 1920, 1080), eventWith(25, 4), QSizeF(1920, 1080)},
        {"a frame of width 0 falls back", metadataWith(25, 0, 1080), eventWith(25, 4), QSizeF(1280, 720)},
        {"a frame without height falls back", metadataWith(25, 1920), eventWith(25, 4), QSizeF(1280, 720)},
        {"another calibration version", metadataWith(25), eventWith(25, 3), std::nullopt},
        {"no calibration version on the event", std::nullopt, eventWith(25), std::nullopt},
        {"no event", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(measurementSize(c.metadata ? &*c.metadata : nullptr, c.event, scene), c.expected) << c.what;
    }
}

TEST(PlaybackRules, EventTimesOnlyWhereTheTimelinePlacesThem) {
    records::ClipInfo clip;
    clip.state = "saved";
    clip.timeFaithful = "original";
    clip.clipStartPtsS = 100;
    clip.fps = 25;
    const player::ClipTimeline cut = player::ClipTimeline::make(std::nullopt, clip);
    // Asserted before the rest because an unusable timeline places no time at all, and the empty
    // results expected below would then pass for the wrong reason.
    ASSERT_TRUE(cut.kind().isUsable());
    auto at = [](std::optional<double> pts) {
        records::TimeRef time;
        time.mediaPtsS = pts;
        return std::optional(time);
    };
    EXPECT_EQ(clipTimeOf(at(102.5), cut), cut.clipTime(102.5).seconds);
    // The clip starts at 100 s on the media clock, so 102.5 lies 2.5 s into it. The line above
    // only compares with the timeline's own answer; this one fixes the number.
    EXPECT_NEAR(*clipTimeOf(at(102.5), cut), 2.5, 1e-9);
    EXPECT_FALSE(clipTimeOf(at(99), cut)) << "before the clip";
    EXPECT_FALSE(clipTimeOf(at(std::nullopt), cut));
    EXPECT_FALSE(clipTimeOf(std::nullopt, cut));
    const player::ClipTimeline none = player::ClipTimeline::make(std::nullopt, std::nullopt);
    EXPECT_FALSE(clipTimeOf(at(102.5), none));
}

TEST(PlaybackRules, PosterReadinessZoomAndLayoutDuration) {
    // Keeps the names in the order given, so the checks can put the preferred keyframe last.
    auto keyframes = [](std::vector<std::string> names) {
        records::Event event;
        event.id = "e";
        event.keyframes = std::vector<records::Keyframe>{};
        for (const std::string& name : names) {
            event.keyframes->push_back(records::Keyframe{name, std::nullopt});
        }
        return std::optional(event);
    };
    // Preference goes by name, not by place in the list: edge and before each win over an after
    // that comes first. Names match by exact case, so Edge is not taken.
    EXPECT_EQ(posterKeyframeName(keyframes({"after", "edge"})), "edge");
    EXPECT_EQ(posterKeyframeName(keyframes({"after", "before"})), "before");
    EXPECT_EQ(posterKeyframeName(keyframes({"peak", "Edge"})), std::nullopt);
    EXPECT_EQ(posterKeyframeName(std::nullopt), std::nullopt);

    EXPECT_EQ(readinessToken(std::string("e1"), true), "e1|true");
    EXPECT_EQ(readinessToken(std::string("e1"), false), "e1|false");
    // Without an id the token says false even when true is passed in, so it never reports
    // readiness for nothing.
    EXPECT_EQ(readinessToken(std::nullopt, true), "|false");

    // The third and fourth inputs are alternatives: either one alone will do, and zoom is refused
    // when both are off. The other three must each hold, whatever the rest say.
    EXPECT_TRUE(canUseZoom({true, false, false, true, true}));
    EXPECT_TRUE(canUseZoom({true, false, true, false, true}));
    EXPECT_FALSE(canUseZoom({true, false, false, false, true})) << "no frame yet";
    EXPECT_FALSE(canUseZoom({true, true, true, true, true})) << "failed";
    EXPECT_FALSE(canUseZoom({true, false, true, true, false})) << "no video size";
    EXPECT_FALSE(canUseZoom({false, false, true, true, true})) << "another event's player";

    // The result never falls below 0.1. NaN needs its own check, since std::max(x, 0.1) would hand
    // a NaN x straight back.
    EXPECT_DOUBLE_EQ(layoutDuration(0), 0.1);
    EXPECT_DOUBLE_EQ(layoutDuration(0.1), 0.1);
    EXPECT_DOUBLE_EQ(layoutDuration(std::nan("")), 0.1);
    EXPECT_DOUBLE_EQ(layoutDuration(12.5), 12.5);
}

} // namespace
} // namespace orvane::playback::PlaybackRules
