// Reading the overlay of a preview part from its "x-overlay" header.

#include "RecordFixtures.h"
#include "records/CalibrationReview.h"
#include "records/Equality.h"
#include "records/OverlayPayload.h"

#include <gtest/gtest.h>

using namespace orvane::records;
using orvane::records::testing::expectRoundTrip;

namespace {

// The adjacent literals join into one JSON text, so each piece must keep its trailing comma. The
// star has no "y" and the second observation holds two numbers instead of five, which makes the
// sample cover partly filled entries as well.
constexpr std::string_view fullOverlay =
    R"({"generation": 7, "w": 640.5, "h": 360.5, "regions_version": 3,)"
    R"("tracks": [{"id": "trk_1", "label": "Luz 1", "state": "confirmed", "x": 320.5, "y": 100.5, "w": 8.5,)"
    R"("h": 6.5, "frame_seq": 5001, "media_pts_s": 166.7, "trail": [[300.5, 110.5], [310.5, 105.5]],)"
    R"("observed_this_frame": true, "visibility": "moving", "polarity": "escuro"}],)"
    R"("regions": [{"kind": "sky", "polygon": [[0.5, 0.25], [0.75, 0.25], [0.75, 0.5]]}],)"
    R"("stars": {"status": "ok", "approximate": true, "items": [{"hip": 91262, "name": "Vega", "x": 10.5}]},)"
    R"("observations": [[12.5, 30.5, 2.5, 2.5, 1.5], [40.5, 50.5]]})";

} // namespace

// Reading and writing could share the same wrong key and still agree with each other, so fields
// whose key is spelled differently are also checked by value: "regions_version" against
// regionsVersion, "media_pts_s" against mediaPtsS.
TEST(OverlayPayload, EveryKeyOfAFullOverlayNamesItsField) {
    const auto overlay = expectRoundTrip<OverlayPayload>(fullOverlay);
    EXPECT_EQ(overlay.generation, 7);
    EXPECT_EQ(overlay.regionsVersion, 3);
    const auto& track = overlay.tracks->at(0);
    EXPECT_EQ(track.frameSeq, 5001);
    EXPECT_EQ(track.observedThisFrame, true);
    EXPECT_EQ(track.mediaPtsS, 166.7);
    EXPECT_EQ(overlay.stars->items->at(0).name, "Vega");

    // The header reader gives the same record.
    EXPECT_EQ(readOverlayHeader(fullOverlay), overlay);
}

// One bad value deep inside discards the whole overlay, with nullopt as the only signal. The cases
// cover a number sent as text, a track with a missing or numeric id, a fractional "hip", text
// after the closing brace and an array at the top level.
TEST(OverlayPayload, AHeaderThatDoesNotReadGivesNoOverlay) {
    const char* cases[] = {
        "",
        "not json",
        R"({"w": "640"})",
        R"({"tracks": [{"label": "sem id"}]})",
        R"({"tracks": [{"id": 3}]})",
        R"({"stars": {"items": [{"hip": 1.5}]}})",
        R"({"regions": [{"polygon": [[0.1, "0.2"]]}]})",
        R"({"generation": 2} trailing)",
        R"([{"w": 640}])",
    };
    for (const char* text : cases)
        EXPECT_EQ(readOverlayHeader(text), std::nullopt) << text;
}

// An absent key and a null both read as no list, while [] reads as a list with nothing in it. Code
// that treated the empty list as absent would lose that difference.
TEST(OverlayPayload, AnEmptyRegionListIsKeptApartFromNone) {
    const auto none = readOverlayHeader(R"({"w": 640, "h": 360})");
    const auto empty = readOverlayHeader(R"({"w": 640, "h": 360, "regions": []})");
    const auto null = readOverlayHeader(R"({"w": 640, "h": 360, "regions": null})");
    // The three overlays are dereferenced below, so the test has to stop here if one did not read.
    ASSERT_TRUE(none && empty && null);
    EXPECT_FALSE(none->regions);
    ASSERT_TRUE(empty->regions);
    EXPECT_TRUE(empty->regions->empty());
    EXPECT_FALSE(null->regions);
    EXPECT_NE(*none, *empty);
    // The integers 640 and 360 come back as 640.0 and 360.0 because the fields hold doubles, and
    // Boost.JSON does not count an integer and a double as equal. The empty list must be written
    // out too.
    EXPECT_EQ(*encodeValue(*empty), boost::json::parse(R"({"w": 640.0, "h": 360.0, "regions": []})"));
}

TEST(OverlayPayload, EqualTracksCompareEqual) {
    const auto a = readOverlayHeader(fullOverlay);
    const auto b = readOverlayHeader(fullOverlay);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->tracks->at(0), b->tracks->at(0));
    // Two separate parses must hash alike, as equal keys in an unordered container require. No
    // hash is compared for the moved track, since unequal values may collide.
    EXPECT_EQ(std::hash<OverlayTrack>{}(a->tracks->at(0)), std::hash<OverlayTrack>{}(b->tracks->at(0)));
    // auto makes a copy here, so changing x from 320.5 to 321.5 leaves the track in a as it was.
    auto moved = a->tracks->at(0);
    moved.x = 321.5;
    EXPECT_NE(moved, a->tracks->at(0));
}

TEST(OverlayPayload, CalibrationReviewResult) {
    const auto result = expectRoundTrip<CalibrationReviewResult>(R"({
        "stars": {"status": "ok", "items": []}, "at_utc": "2024-05-01T22:00:00Z",
        "points_source": "active_near_fixed_tracks", "points": 3,
        "residuals": [{"x": 100.5, "y": 80.5, "track_id": "trk_2", "label": "Poste", "star": {"hip": 32349},
                       "residual_px": 4.5}, {"x": 10.5, "y": 20.5}],
        "matched": 1, "median_residual_px": 4.5, "median_residual_arcmin": 6.25, "max_px": 35.5,
        "approximate": true, "recorded": false, "message": "Uma luz sem estrela."})");
    EXPECT_EQ(result.residuals->at(0).star->hip, 32349);
    EXPECT_EQ(starName(*result.residuals->at(0).star), "HIP 32349");
    EXPECT_FALSE(result.residuals->at(1).star);

    // An empty object is a valid result, and the helpers then supply the fallbacks 40.0 and 0.
    const auto empty = decode<CalibrationReviewResult>("{}");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(matchingRadiusPx(*empty), 40.0);
    EXPECT_EQ(measuredPoints(*empty), 0);
    // Although measuredPoints gives 0 for an absent count as well, a zero that was sent is still
    // written back.
    EXPECT_EQ(*encode(decode<CalibrationReviewResult>(R"({"points": 0})").value()), R"({"points":0})");
    // A residual must be an object, but its members are optional: the next line accepts one
    // without x and y whose star is empty.
    EXPECT_FALSE(decode<CalibrationReviewResult>(R"({"residuals": [3]})").ok());
    EXPECT_TRUE(decode<CalibrationReviewResult>(R"({"residuals": [{"star": {}}]})").ok());
}
