// The replay form of a track: which observations it keeps, the marker of an instant, the trail and
// the first clip time at which the track is measured.

#include "player/TrackReplay.h"
#include "records/Track.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvane::player {
namespace {

using M = ReplayMarker;

// Position and size are the same throughout, so observations in these tests differ only in time
// and sequence number.
ReplayObservation at(double pts, std::optional<std::int64_t> seq = std::nullopt) {
    return ReplayObservation{pts, seq, 10, 20, 3, 3};
}

TrackReplay replay(std::vector<ReplayObservation> observations) {
    return TrackReplay("t1", "Luz", std::move(observations), false);
}

records::TrackObservation observation(std::optional<double> pts, std::optional<double> x,
                                      std::optional<double> y) {
    records::TrackObservation o;
    // Without a time the whole TimeRef stays absent, rather than being present but empty.
    if (pts) {
        o.time = records::TimeRef{};
        o.time->mediaPtsS = pts;
    }
    o.x = x;
    o.y = y;
    return o;
}

TEST(TrackReplay, KeepsOnlyObservationsWithTimeAndPosition) {
    const double inf = std::numeric_limits<double>::infinity();
    records::Track track;
    track.id = "trk";
    track.label = "";
    // One fault per observation: no time, an infinite time, no x, no y. With nothing left to keep,
    // make() gives no replay at all, and an absent list ends the same way.
    track.observations = std::vector{observation(std::nullopt, 1, 1), observation(inf, 1, 1),
                                     observation(1.0, std::nullopt, 1), observation(1.0, 1, std::nullopt)};
    EXPECT_EQ(TrackReplay::make(track), std::nullopt);
    track.observations.reset();
    EXPECT_EQ(TrackReplay::make(track), std::nullopt);

    records::TrackObservation sized = observation(2.0, 5, 6);
    // The negative width and the height that is never set both come out as 0 in the kept
    // observation.
    sized.w = -3;
    sized.frameSeq = 9;
    track.observations = std::vector{observation(std::nullopt, 1, 1), sized};
    track.windowTruncated = true;
    const std::optional<TrackReplay> made = TrackReplay::make(track);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->label(), "trk") << "an empty label gives the id";
    EXPECT_TRUE(made->windowTruncated());
    ASSERT_EQ(made->observations().size(), 1u);
    EXPECT_EQ(made->observations()[0], (ReplayObservation{2.0, 9, 5, 6, 0, 0}));
}

TEST(TrackReplay, SortsStablyAndTheFirstGivenSequenceWins) {
    // Equal times keep their given order, so 7 stays before 9 at 4.0. The sequence map follows the
    // given order instead: 7 leads to the observation at 5.0, which was given first although it
    // sorts last.
    const TrackReplay r = replay({at(5.0, 7), at(4.0, 7), at(4.0, 9)});
    ASSERT_EQ(r.observations().size(), 3u);
    EXPECT_EQ(r.observations()[0], at(4.0, 7));
    EXPECT_EQ(r.observations()[1], at(4.0, 9));
    EXPECT_EQ(r.observations()[2], at(5.0, 7));
    EXPECT_EQ(r.bySeq().at(7), at(5.0, 7));
}

TEST(TrackReplay, MarkersOfInstants) {
    const TrackReplay r = replay({at(10.0), at(10.1), at(10.2)});
    struct Case {
        ClipInstant instant;
        double tolerance;
        ReplayMarker expected;
    };
    // 10.05 is 0.05 from both neighbours, outside the tolerance of 0.02, while 10.11 is 0.01 from
    // 10.1. The tolerance also reaches past the ends: 10.215 is 0.015 after the last observation
    // and still counts as measured, but 9.97 and 10.23 are 0.03 outside.
    const std::vector<Case> cases{
        {ClipInstant::mapped(10.05), 0.02, M::noMeasurement()},
        {ClipInstant::mapped(10.11), 0.02, M::measured(at(10.1))},
        {ClipInstant::mapped(10.215), 0.02, M::measured(at(10.2))},
        {ClipInstant::mapped(9.97), 0.02, M::beforeFirst()},
        {ClipInstant::mapped(10.23), 0.02, M::afterLast()},
        {ClipInstant::unavailable(ReplayUnavailable::beyondFrameMap), 0.02,
         M::unavailable(ReplayUnavailable::beyondFrameMap)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.marker(c.instant, c.tolerance), c.expected);
    }
    // These values are exact in binary, so the tie is real. The distance equals the tolerance of
    // 0.25, which shows that the limit is inclusive.
    EXPECT_EQ(replay({at(10.0), at(10.5)}).marker(ClipInstant::mapped(10.25), 0.25), M::measured(at(10.0)))
        << "equally near: the earlier one";
    EXPECT_EQ(replay({}).marker(ClipInstant::mapped(1), 0.1), M::unavailable(ReplayUnavailable::unknown));

    const TrackReplay bySeq = replay({at(1.0, 41), at(1.04, 42), at(1.08, 43)});
    EXPECT_EQ(bySeq.marker(ClipInstant::mapped(1.04, 1, 42, false, false), 0.024), M::measured(at(1.04, 42)));
    EXPECT_EQ(replay({at(1.0, 41), at(1.04), at(1.08, 43)}).marker(ClipInstant::mapped(1.04, 1, 42), 0.024),
              M::noMeasurement())
        << "a sequence number that is not measured never falls back to the time";
    // For a repeated frame the sequence number decides: the marker shows 42 as measured at 1.04,
    // although an observation exists at 1.08 itself.
    EXPECT_EQ(bySeq.marker(ClipInstant::mapped(1.08, 2, 42, true), 0.024), M::repeatedFrame(at(1.04, 42)));
    // A repeated frame without a sequence number gets no marker, even though its time matches an
    // observation exactly.
    EXPECT_EQ(bySeq.marker(ClipInstant::mapped(1.08, 2, std::nullopt, true), 0.024), M::noMeasurement());
}

TEST(TrackReplay, TrailSegments) {
    const TrackReplay r = replay({at(1.0), at(1.1), at(1.2), at(1.6), at(1.7)});
    auto times = [](const std::vector<std::vector<ReplayObservation>>& segments) {
        std::vector<std::vector<double>> out;
        for (const auto& segment : segments) {
            out.emplace_back();
            for (const ReplayObservation& o : segment) {
                out.back().push_back(o.pts);
            }
        }
        return out;
    };
    using Times = std::vector<std::vector<double>>;
    auto gap = [](std::optional<double> from, std::optional<double> to) {
        return records::ReplayGap{std::nullopt, from, to, std::nullopt};
    };
    // The step from 1.2 to 1.6 is 0.4 s. It exceeds the allowed 0.12 and splits the trail here,
    // but fits within the 0.5 of the next case.
    EXPECT_EQ(times(r.trailSegments(1.7, 2.5, 0.12, {}, 0.024)), (Times{{1.0, 1.1, 1.2}, {1.6, 1.7}}));
    EXPECT_EQ(times(r.trailSegments(1.7, 2.5, 0.5, {}, 0.024)), (Times{{1.0, 1.1, 1.2, 1.6, 1.7}}));
    // The gap lies wholly between 1.1 and 1.2 and covers no observation, yet it still breaks the
    // line there.
    EXPECT_EQ(times(r.trailSegments(1.7, 2.5, 0.5, {gap(1.12, 1.15)}, 0.024)),
              (Times{{1.0, 1.1}, {1.2, 1.6, 1.7}}));
    // A gap that starts on an observation breaks the line after it, so 1.2 stays with the earlier
    // segment.
    EXPECT_EQ(times(r.trailSegments(1.7, 2.5, 0.5, {gap(1.2, 1.3)}, 0.024)),
              (Times{{1.0, 1.1, 1.2}, {1.6, 1.7}}));
    // A gap without an end is ignored.
    EXPECT_EQ(times(r.trailSegments(1.7, 2.5, 0.5, {gap(1.12, std::nullopt)}, 0.024)),
              (Times{{1.0, 1.1, 1.2, 1.6, 1.7}}));
    // With no trail length the trail reaches back to the first observation; those after the
    // instant are still left out.
    EXPECT_EQ(times(r.trailSegments(1.15, std::nullopt, 0.5, {}, 0.024)), (Times{{1.0, 1.1}}));
    // A negative length acts like zero and leaves only the observation at the instant itself.
    EXPECT_EQ(times(r.trailSegments(1.2, -1, 0.5, {}, 0.024)), (Times{{1.2}}));
    EXPECT_TRUE(r.trailSegments(0.5, 2.5, 0.5, {}, 0.024).empty());
}

TEST(TrackReplay, FirstMeasuredClipTime) {
    records::ClipInfo clip;
    clip.state = "saved";
    clip.timeFaithful = "original";
    clip.clipStartPtsS = 100;
    clip.fps = 30;
    const ClipTimeline cut = ClipTimeline::make(std::nullopt, clip);
    const std::optional<double> first = replay({at(99.0), at(100.5), at(101.0)}).firstMeasuredClipTime(cut);
    ASSERT_TRUE(first);
    // 99.0 falls before the clip start at 100, so 100.5 is the first usable time, 0.5 s into the
    // clip. The added 1/60 is half a frame at 30 fps, which aims at the middle of the frame
    // instead of its edge.
    EXPECT_DOUBLE_EQ(*first, 0.5 + 1.0 / 60);

    records::ReplayMetadata metadata;
    metadata.timeMap = records::ReplayTimeMap{};
    metadata.timeMap->kind = "frame_index";
    metadata.timeMap->fps = 25;
    metadata.timeMap->frames = std::vector<std::vector<double>>{
        {0, 10.00, 0, 100}, {1, 10.04, 0, 101}, {2, 10.08, 1}, {3, 10.12, 0, 103}};
    const ClipTimeline indexed = ClipTimeline::make(metadata, clip);
    // Frame 3 carries sequence 103, and its middle is (3 + 0.5) / 25 = 0.14 s.
    EXPECT_EQ(replay({at(10.12, 103)}).firstMeasuredClipTime(indexed), 3.5 / 25);
    EXPECT_EQ(replay({at(10.04, 101)}).firstMeasuredClipTime(indexed), 1.5 / 25)
        << "the repeated frame 2 shows 101 too, but only a measured frame counts";
    // The time 10.0 matches frame 0, but sequence 7 is not in the map and the time is not used
    // instead.
    EXPECT_EQ(replay({at(10.0, 7)}).firstMeasuredClipTime(indexed), std::nullopt);
    EXPECT_EQ(replay({at(10.0, 100)}).firstMeasuredClipTime(ClipTimeline::make(std::nullopt, std::nullopt)),
              std::nullopt);
}

TEST(TrackReplay, DisplayOrderIsAStrictWeakOrdering) {
    const double nan = std::nan("");
    auto make = [](const char* id, double first) { return TrackReplay(id, id, {at(first)}, false); };
    auto ids = [](const std::vector<TrackReplay>& replays) {
        std::string out;
        for (const TrackReplay& r : replays) {
            out += r.trackID() + " ";
        }
        return out;
    };
    // Two replays carry the primary id and NaN times are scattered among the others; many of them,
    // so that a comparator that is not a strict weak ordering would show (and trips the debug
    // checks of the standard library).
    std::vector<TrackReplay> replays;
    // Every third replay has a NaN time, 14 in all. The other 26 run from 39 down to 2, so the
    // sort has to reverse them.
    for (int i = 0; i < 40; ++i) {
        replays.push_back(make(i % 3 == 0 ? "n" : "t", i % 3 == 0 ? nan : 40.0 - i));
    }
    // The later primary is inserted first, so input order alone cannot give the expected result.
    // Its time of 50 is also above all the others, yet it must still come before them.
    replays.insert(replays.begin() + 7, make("p", 50));
    replays.insert(replays.begin() + 20, make("p", 3));
    orderForDisplay(replays, std::string("p"));
    ASSERT_EQ(replays.size(), 42u);
    EXPECT_EQ(replays[0].trackID(), "p");
    EXPECT_EQ(replays[0].observations()[0].pts, 3) << "primaries among themselves by time";
    EXPECT_EQ(replays[1].trackID(), "p");
    double previous = -1;
    // The list size stands for "no NaN seen yet"; the loop lowers it to the first NaN position.
    std::size_t firstNaN = replays.size();
    for (std::size_t i = 2; i < replays.size(); ++i) {
        const double t = replays[i].observations()[0].pts;
        if (std::isnan(t)) {
            firstNaN = std::min(firstNaN, i);
            continue;
        }
        EXPECT_LT(firstNaN, replays.size() + 1);
        EXPECT_EQ(firstNaN, replays.size()) << "a finite time after a NaN one: " << ids(replays);
        EXPECT_GE(t, previous);
        previous = t;
    }
    // With 42 replays the first NaN must sit at 28, so that nothing but NaN times follows.
    EXPECT_EQ(replays.size() - firstNaN, 14u) << "every NaN time last: " << ids(replays);

    // "b" is listed before "a" at the same time, so a tie broken by id would show.
    std::vector<TrackReplay> untied{make("b", 1), make("a", 1), make("c", 0)};
    orderForDisplay(untied, std::nullopt);
    EXPECT_EQ(ids(untied), "c b a ") << "equal times keep the list order";
}

} // namespace
} // namespace orvane::player
