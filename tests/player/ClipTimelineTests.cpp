// The clip timeline: how it is built from the replay description and the clip information, which
// instant a clip time shows and where a source instant can be seen.

#include "connection/JSONCoders.h"
#include "player/ClipTimeline.h"
#include "records/Equality.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvane::player {
namespace {

using records::ClipInfo;
using records::ReplayMetadata;
using records::ReplayTimeMap;
using R = ReplayUnavailable;

// Leaves fidelity and timeFaithful unset, so a test that needs the clip itself to vouch for its
// timing must set one of them.
ClipInfo clipInfo(std::optional<std::string> state, double start = 100, double fps = 30) {
    ClipInfo clip;
    clip.state = std::move(state);
    clip.clipStartPtsS = start;
    clip.fps = fps;
    return clip;
}

// Each row is frame index, source time in seconds, duplicate flag and source sequence; the last
// two may be left out. Passing nullopt as fps gives a map without a rate of its own.
ReplayMetadata frameMap(std::vector<std::vector<double>> rows, std::optional<double> fps = 25) {
    ReplayMetadata metadata;
    metadata.timeMap = ReplayTimeMap{};
    metadata.timeMap->kind = "frame_index";
    metadata.timeMap->fps = fps;
    metadata.timeMap->frames = std::move(rows);
    return metadata;
}

// The four rows of the reference map: frame 2 repeats an earlier picture and frame 3 is missing.
const std::vector<std::vector<double>> referenceRows{
    {0, 10.00, 0, 100}, {1, 10.04, 0, 101}, {2, 10.08, 1, 999}, {4, 10.16, 0, 104}};

TEST(ClipTimeline, WithoutTimeMapTheClipInformationDecides) {
    ClipInfo original = clipInfo("saved");
    original.timeFaithful = "original";
    ClipTimeline line = ClipTimeline::make(std::nullopt, original);
    EXPECT_EQ(line.kind(), ClipTimeline::Kind::originalCut());
    EXPECT_EQ(line.clipStartPTS(), 100);
    EXPECT_EQ(line.fps(), 30);
    // For an original cut the source instant is the clip start plus the clip time, 100 + 1.5 =
    // 101.5. Negative times are held at the start, and NaN gets a reason instead of a number.
    EXPECT_EQ(line.instant(1.5), ClipInstant::mapped(101.5));
    EXPECT_EQ(line.instant(-2), ClipInstant::mapped(100));
    EXPECT_EQ(line.instant(std::nan("")), ClipInstant::unavailable(R::unknown));
    // An instant just ahead of the clip still seeks to 0: 99.99 is 0.01 s early and is accepted,
    // while 99.9 is 0.1 s early and is not.
    EXPECT_EQ(line.clipTime(99.99), ClipSeekTarget::time(0));
    EXPECT_EQ(line.clipTime(99.9), ClipSeekTarget::beforeClip());

    struct Case {
        std::optional<std::string> state;
        std::optional<std::string> fidelity;
        std::optional<std::string> timeFaithful;
        R reason;
    };
    // The state is judged before the fidelity: "preparing" and a missing state give
    // clipUnavailable even where the clip claims original timing. "partial" passes that check like
    // "saved", so its re-encoded frames fail later, for want of a time map.
    for (const Case& c :
         std::vector<Case>{{"preparing", std::nullopt, "original", R::clipUnavailable},
                           {std::nullopt, "original_cut", std::nullopt, R::clipUnavailable},
                           {"partial", "reencoded_frames", std::nullopt, R::metadataMissing},
                           {"failed", "reencoded_frames", std::nullopt, R::clipUnavailable}}) {
        ClipInfo clip = clipInfo(c.state);
        clip.fidelity = c.fidelity;
        clip.timeFaithful = c.timeFaithful;
        const ClipTimeline refused = ClipTimeline::make(std::nullopt, clip);
        EXPECT_EQ(refused.kind(), ClipTimeline::Kind::unavailable(c.reason)) << c.state.value_or("-");
        // A refused timeline still carries the clip's start and rate.
        EXPECT_EQ(refused.clipStartPTS(), 100);
        EXPECT_EQ(refused.fps(), 30);
    }
    const ClipTimeline none = ClipTimeline::make(std::nullopt, std::nullopt);
    EXPECT_EQ(none.kind(), ClipTimeline::Kind::unavailable(R::clipUnavailable));
    // The reason given at construction comes back from both lookups, so a caller can ask without
    // checking the kind first.
    EXPECT_EQ(none.instant(1), ClipInstant::unavailable(R::clipUnavailable));
    EXPECT_EQ(none.clipTime(1), ClipSeekTarget::unavailable(R::clipUnavailable));
}

TEST(ClipTimeline, TheReferenceFrameMapAnswersInstantsAndSeekTargets) {
    const ClipTimeline line = ClipTimeline::make(frameMap(referenceRows), clipInfo("saved", 10, 25));
    ASSERT_EQ(line.kind(), ClipTimeline::Kind::frameIndex());
    ASSERT_EQ(line.frames().size(), 4u);
    // The row's own sequence, 999, is dropped because the frame is a duplicate; the number to
    // report is worked out from earlier rows.
    EXPECT_EQ(line.frames()[2], (ClipTimeline::Frame{2, 10.08, true, std::nullopt}));
    // 0.09 * 25 = 2.25 gives frame 2, which takes sequence 101 from frame 1. The two flags are
    // duplicate and gap.
    EXPECT_EQ(line.instant(0.09), ClipInstant::mapped(10.08, 2, 101, true, false));
    // 0.13 * 25 = 3.25 gives frame 3, which has no row. A hole inside the map gets the same answer
    // as a time past its end, never a neighbouring frame.
    EXPECT_EQ(line.instant(0.13), ClipInstant::unavailable(R::beyondFrameMap));
    EXPECT_EQ(line.instant(0.5), ClipInstant::unavailable(R::beyondFrameMap));
    EXPECT_EQ(line.instant(-1), ClipInstant::mapped(10.00, 0, 100, false, false));
    // 10.05 belongs to frame 1, and the seek goes to the middle of its time on screen, (1 + 0.5) /
    // 25 = 0.06, away from the edges where rounding could show a neighbour. Likewise 9.98, within
    // the tolerance of the first row, gives 0.5 / 25 = 0.02.
    EXPECT_EQ(line.clipTime(10.05), ClipSeekTarget::time(0.06));
    EXPECT_EQ(line.clipTime(9.98), ClipSeekTarget::time(0.02));
    EXPECT_EQ(line.clipTime(9.9), ClipSeekTarget::beforeClip());
    EXPECT_EQ(line.clipTime(10.3), ClipSeekTarget::afterClip());
    // At 25 fps the tolerance is 0.6 of the 0.04 s a frame lasts.
    EXPECT_DOUBLE_EQ(line.markerTolerance(), 0.024);

    ReplayMetadata withGap = frameMap(referenceRows);
    // With frames lost after index 2, the same instant reports the gap and no longer inherits
    // sequence 101.
    withGap.timeMap->gaps = std::vector{records::ReplayGap{2, 10.09, 10.12, 1}};
    const ClipTimeline gapped = ClipTimeline::make(withGap, clipInfo("saved", 10, 25));
    EXPECT_EQ(gapped.instant(0.09), ClipInstant::mapped(10.08, 2, std::nullopt, true, true));
}

TEST(ClipTimeline, AFramesOwnDisplayTimeFindsThatFrame) {
    // Each frame n is asked for at n / fps, the time the player reports for it. Without the small
    // allowance, rounding in n / fps * fps picks the previous frame for many of them.
    std::vector<std::vector<double>> rows;
    for (int n = 0; n < 2000; ++n) {
        rows.push_back({double(n), 500 + n / 25.0, 0, double(7000 + n)});
    }
    const ClipTimeline line = ClipTimeline::make(frameMap(rows), clipInfo("saved", 500, 25));
    int wrong = 0;
    int wrongWithoutAllowance = 0;
    for (int n = 0; n < 2000; ++n) {
        const double shown = n / 25.0; // the display time as the player has it
        const ClipInstant at = line.instant(shown);
        // The check for a value comes first, so an unmapped instant counts as wrong instead of
        // being dereferenced.
        if (!at.mappedValue() || at.mappedValue()->frameIndex != n) {
            ++wrong;
        }
        if (std::floor(shown * 25) != n) {
            ++wrongWithoutAllowance;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(wrongWithoutAllowance, 0) << "the plain floor misses some frames, so this case shows the fix";
    // The allowance also has an upper limit: 0.2799 * 25 = 6.9975 must stay on frame 6 and 0.3199
    // * 25 = 7.9975 on frame 7, so it has to be smaller than 0.0025 of a frame.
    EXPECT_EQ(line.instant(0.2799).mappedValue()->frameIndex, 6);
    EXPECT_EQ(line.instant(0.3199).mappedValue()->frameIndex, 7);
}

TEST(ClipTimeline, DuplicatedFramesInheritOnlyAcrossConsecutiveIndices) {
    const ClipInfo clip = clipInfo("saved", 0, 10);
    // At 10 fps the times asked for, 0.05, 0.15 and 0.25, fall in the middle of frames 0, 1 and 2,
    // so rounding plays no part. The map must be accepted, as the result is dereferenced
    // unchecked.
    auto seqAt = [&](std::vector<std::vector<double>> rows, double t) {
        return ClipTimeline::make(frameMap(rows, 10), clip).instant(t).mappedValue()->sourceSeq;
    };
    // There is no earlier row to inherit from, and the duplicate's own 5 is not used in its place.
    EXPECT_EQ(seqAt({{0, 1.0, 1, 5}}, 0.05), std::nullopt) << "a duplicated first row";
    EXPECT_EQ(seqAt({{0, 1.0, 0, 5}, {1, 1.1, 1}}, 0.15), 5);
    EXPECT_EQ(seqAt({{0, 1.0, 0, 5}, {2, 1.2, 1}}, 0.25), std::nullopt) << "the index jumps";
    EXPECT_EQ(seqAt({{0, 1.0, 0, 5}, {1, 1.1, 1}, {2, 1.2, 1}}, 0.25), 5) << "walks back over duplicates";
    EXPECT_EQ(seqAt({{0, 1.0, 0, 5}, {1, 1.1, 0.49, 6}}, 0.15), 6) << "0.49 is no duplicate";
    EXPECT_EQ(seqAt({{0, 1.0, 0, 5}, {1, 1.1, 0.5, 6}}, 0.15), 5) << "0.5 is";
    // An infinite flag is not read as a duplicate although it is above 0.5, so the row keeps its
    // own sequence.
    EXPECT_EQ(seqAt({{0, 1.0, std::numeric_limits<double>::infinity(), 5}}, 0.05), 5);
}

TEST(ClipTimeline, OneBadRowOrRateRejectsTheWholeMap) {
    const ClipInfo clip = clipInfo("saved", 0, 25);
    struct Case {
        const char* name;
        std::vector<std::vector<double>> rows;
        R expected;
    };
    // Each map breaks a single rule. Only a list without rows has a reason of its own; the other
    // faults share badFrameMap.
    const std::vector<Case> bad{
        {"falling time", {{0, 10.0}, {1, 9.9}}, R::badFrameMap},
        {"repeated index", {{0, 10.0}, {0, 10.1}}, R::badFrameMap},
        {"fractional index", {{3.5, 10.0}}, R::badFrameMap},
        {"negative index", {{-1, 10.0}}, R::badFrameMap},
        {"index too large", {{10'000'001, 10.0}}, R::badFrameMap},
        {"sequence -2", {{0, 10.0, 0, -2}}, R::badFrameMap},
        {"sequence too large", {{0, 10.0, 0, 1'000'000'001}}, R::badFrameMap},
        {"one number", {{0}}, R::badFrameMap},
        {"no rows", {}, R::emptyFrameMap},
    };
    for (const Case& c : bad) {
        const ClipTimeline line = ClipTimeline::make(frameMap(c.rows), clip);
        EXPECT_EQ(line.kind(), ClipTimeline::Kind::unavailable(c.expected)) << c.name;
        // No rows are kept from a refused map, not even the good ones ahead of the bad one, such
        // as index 0 in "falling time".
        EXPECT_TRUE(line.frames().empty()) << c.name;
    }
    // These are the near neighbours of the refused rows: times may repeat but not fall, and
    // sequence -1 is accepted where -2 is not.
    EXPECT_EQ(ClipTimeline::make(frameMap({{0, 10.0}, {1, 10.0}, {2, 10.1, 0, -1, 42}}), clip).kind(),
              ClipTimeline::Kind::frameIndex())
        << "equal times, sequence -1 and a fifth number are fine";

    for (double rate : {1000.5, 0.0, -5.0}) {
        ClipInfo noRate = clip;
        // Without a clip rate, the map's own rate is the only one there is to judge.
        noRate.fps.reset();
        EXPECT_EQ(ClipTimeline::make(frameMap({{0, 10.0}}, rate), noRate).kind(),
                  ClipTimeline::Kind::unavailable(R::badFrameMap))
            << rate;
    }
    // The upper limit of 1000 is itself allowed, and the map's rate is used ahead of the clip's
    // 25.
    EXPECT_EQ(ClipTimeline::make(frameMap({{0, 10.0}}, 1000), clip).fps(), 1000);
    ClipInfo noRate = clip;
    noRate.fps.reset();
    // This map has neither a rate nor rows, so the reason shows which check runs first.
    ReplayMetadata rateless = frameMap({}, std::nullopt);
    EXPECT_EQ(ClipTimeline::make(rateless, noRate).kind(), ClipTimeline::Kind::unavailable(R::badFrameMap))
        << "no rate is checked before the rows";
    ReplayMetadata emptyWithRate = frameMap({}, 25);
    // An absent row list gives the same reason as an empty one.
    emptyWithRate.timeMap->frames.reset();
    EXPECT_EQ(ClipTimeline::make(emptyWithRate, clip).kind(),
              ClipTimeline::Kind::unavailable(R::emptyFrameMap));
}

TEST(ClipTimeline, OtherTimeMapKindsCarryTheirReason) {
    ReplayMetadata metadata;
    metadata.timeMap = ReplayTimeMap{};
    metadata.timeMap->kind = "none";
    const ClipInfo clip = clipInfo("saved", 7, 12);
    // Reasons are matched exactly, case included; unrecognised or absent text becomes unknown.
    for (auto [reason, expected] :
         std::vector<std::pair<std::optional<std::string>, R>>{{"frame_map_too_large", R::frameMapTooLarge},
                                                               {"FRAME_MAP_TOO_LARGE", R::unknown},
                                                               {"nonsense", R::unknown},
                                                               {std::nullopt, R::unknown}}) {
        metadata.timeMap->reason = reason;
        const ClipTimeline line = ClipTimeline::make(metadata, clip);
        EXPECT_EQ(line.kind(), ClipTimeline::Kind::unavailable(expected)) << reason.value_or("-");
        EXPECT_EQ(line.clipStartPTS(), 7);
        EXPECT_EQ(line.fps(), 12);
    }

    ReplayMetadata cut;
    cut.timeMap = ReplayTimeMap{};
    cut.timeMap->kind = "original_cut";
    // The clip information does not claim original timing here, so the map's kind alone makes this
    // an original cut.
    ClipInfo rateless = clipInfo("saved", 50);
    rateless.fps.reset();
    const ClipTimeline line = ClipTimeline::make(cut, rateless);
    EXPECT_EQ(line.kind(), ClipTimeline::Kind::originalCut());
    // A missing rate reads as 0, yet the tolerance stays at 0.024 s, the value for 25 fps. So
    // 49.98, 0.02 s early, seeks to 0, and 49.97, 0.03 s early, is before the clip.
    EXPECT_EQ(line.fps(), 0);
    EXPECT_DOUBLE_EQ(line.markerTolerance(), 0.024);
    EXPECT_EQ(line.clipTime(49.97), ClipSeekTarget::beforeClip());
    EXPECT_EQ(line.clipTime(49.98), ClipSeekTarget::time(0));
}

TEST(ReplayMetadata, DecodesWithTheClientsCodingRules) {
    const connection::SnakeCaseDecoder decoder;
    auto decode = [&](const char* json) { return decoder.decode<ReplayMetadata>(QByteArray(json)); };

    auto empty = decode("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.value(), ReplayMetadata{});

    auto rowless = decode(R"({"time_map": {"kind": "frame_index", "fps": 25}})");
    ASSERT_TRUE(rowless);
    EXPECT_EQ(ClipTimeline::make(rowless.value(), clipInfo("saved")).kind(),
              ClipTimeline::Kind::unavailable(R::emptyFrameMap));

    // A null or a quoted number in one row fails the whole decode, so such a row never gets as far
    // as the timeline's own checks.
    EXPECT_FALSE(decode(R"({"time_map": {"frames": [[0, 12.5, null]]}})"));
    EXPECT_FALSE(decode(R"({"time_map": {"frames": [[0, "12.5"]]}})"));
    auto pair = decode(R"({"time_map": {"frames": [[0, 12.5]], "truncated": false}})");
    ASSERT_TRUE(pair);
    // Clearing the one field leaves the decoded false as the only difference between the two
    // values.
    ReplayMetadata absent = pair.value();
    absent.timeMap->truncated.reset();
    EXPECT_NE(pair.value(), absent) << "false and absent differ as values";

    auto a = decode(R"({"event_id": "e", "note": "a", "measurement_frame": {"width": 1920, "height": 1080,
                       "source": "clip_video"}, "time_map": {"gaps": [{"after_index": 3,
                       "from_media_pts_s": 1.5, "to_media_pts_s": 2, "dropped_frames": 4}]}})");
    auto b = decode(R"({"event_id": "e", "note": "b"})");
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(a.value().note, b.value().note);
    EXPECT_EQ(a.value().timeMap->gaps->at(0).afterIndex, 3);
    EXPECT_EQ(a.value().measurementFrame->width, 1920);

    EXPECT_EQ(records::replayUnavailable("frame_map_too_large"), R::frameMapTooLarge);
    EXPECT_EQ(records::replayUnavailable(""), std::nullopt);
    // The loop relies on unknown being the last reason and on the values running from 0 without
    // holes; a reason added after unknown would go untested.
    for (int i = 0; i <= static_cast<int>(R::unknown); ++i) {
        const R reason = static_cast<R>(i);
        EXPECT_EQ(records::replayUnavailable(records::rawValue(reason)), reason);
    }
}

} // namespace
} // namespace orvane::player
