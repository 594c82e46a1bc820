// Reading tracks and their observations.

#include "RecordFixtures.h"
#include "records/Equality.h"
#include "records/Track.h"

#include <gtest/gtest.h>

using namespace orvane::records;
using orvane::records::testing::expectFailure;
using orvane::records::testing::expectRoundTrip;

namespace {

// The trail holds one point of two numbers and one of three, as the length of a point is not
// fixed. The fractions are exact in binary, so the checks can use plain equality.
constexpr std::string_view fullTrack = R"({
  "id": "trk_1", "label": "Luz 1", "state": "confirmed",
  "first_time": {"media_pts_s": 10.5}, "last_time": {"media_pts_s": 14.25, "capture_utc": "2024-05-01T22:10:04Z"},
  "n_observations": 90, "n_missed": 3, "trail": [[1.5, 2.5], [3.5, 4.5, 0.5]],
  "observations": [{"frame_seq": 301, "time": {"media_pts_s": 10.5}, "x": 320.5, "y": 180.5, "w": 6.5,
                    "h": 4.5, "kind": "measured", "peak": 200.5, "elongation": 1.25, "color_hint": "branco",
                    "polarity": "claro", "local_background": 20.5, "sky_ratio": 0.5, "edge_sharpness": 8.5,
                    "shape_area_px": 21, "shape_aspect_ratio": 1.5, "shape_fill_ratio": 0.75,
                    "shape_edge_width_px": 1.25, "shape_status": "resolved", "shape_source": "blob"}],
  "velocity_px_s": [12.5, -3.25], "features": {"duration_s": 3.75}, "observed_ratio": 0.875,
  "n_evaluated": 96, "window_truncated": true
})";

} // namespace

TEST(TrackRecords, EveryKeyOfAFullTrackNamesItsField) {
    const auto track = expectRoundTrip<Track>(fullTrack);
    EXPECT_EQ(track.nObservations, 90);
    EXPECT_EQ(track.velocityPxS, (std::vector<double>{12.5, -3.25}));
    EXPECT_EQ(track.observations->at(0).shapeEdgeWidthPx, 1.25);
    EXPECT_EQ(track.observations->at(0).frameSeq, 301);
    EXPECT_EQ(track.trail->at(1).size(), 3u);
}

// One bad element fails the whole list, even after good ones. The root is itself a list, so paths
// begin with an index, as in `[0].id`, and a single object in place of the list fails with an
// empty path.
TEST(TrackRecords, ATracksAnswerFailsWhole) {
    using Kind = DecodeError::Kind;
    expectFailure<std::vector<Track>>(R"([{"id": "a"}, {"label": "b"}])", Kind::missingKey, "[1]");
    expectFailure<std::vector<Track>>(R"([{"id": 1}])", Kind::wrongType, "[0].id");
    // A null inside a point is a failure of its own kind, unlike a null `observations`, which
    // reads as absent.
    expectFailure<std::vector<Track>>(R"([{"id": "a", "trail": [[1, null]]}])", Kind::nullValue,
                                      "[0].trail[0][1]");
    // A number with a fraction is the wrong type for a whole-number field; it is not rounded to 2
    // or 3.
    expectFailure<std::vector<Track>>(R"([{"id": "a", "observations": [{"shape_area_px": 2.5}]}])",
                                      Kind::wrongType, "[0].observations[0].shapeAreaPx");
    expectFailure<std::vector<Track>>(R"({"id": "a"})", Kind::wrongType, "");
}

// Equality keeps "no observations given" apart from "given and empty", so neither may be folded
// into the other on reading.
TEST(TrackRecords, NullObservationsDifferFromAnEmptyList) {
    auto none = decode<Track>(R"({"id": "a", "observations": null})");
    auto empty = decode<Track>(R"({"id": "a", "observations": []})");
    ASSERT_TRUE(none.ok() && empty.ok());
    EXPECT_FALSE(none->observations);
    ASSERT_TRUE(empty->observations);
    EXPECT_NE(*none, *empty);
}

// Equality goes down through the nested lists to single values. `b` and `c` are full copies, so
// changing them leaves `a` as decoded.
TEST(TrackRecords, AChangeDeepInAnObservationMakesADifferentTrack) {
    const auto a = decode<Track>(fullTrack).value();
    auto b = a;
    b.observations->at(0).shapeStatus = "blurred";
    EXPECT_NE(a, b);
    // Unequal records may share a hash in general; this holds for these two values and shows that
    // the nested field takes part in the hash.
    EXPECT_NE(std::hash<Track>{}(a), std::hash<Track>{}(b));
    auto c = a;
    c.trail->at(0).at(1) = 2.75;
    EXPECT_NE(a, c);
}
