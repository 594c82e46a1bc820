// Reading scenes with their site, calibration and regions, and writing a region save.

#include "RecordFixtures.h"
#include "records/Scene.h"

#include <gtest/gtest.h>

using namespace orvane::records;
using orvane::records::testing::expectFailure;
using orvane::records::testing::expectRoundTrip;

namespace {

constexpr std::string_view fullScene = R"({
  "id": "scn_1", "source_id": "src_1", "label": "Quintal",
  "site": {"lat": -23.5, "lon": -46.625, "elev_m": 760.5, "origin": "manual"},
  "calibration": {"version": 2, "quality": "validated", "center_az_deg": 180.5, "center_alt_deg": 35.5,
                  "roll_deg": -1.5, "fov_h_deg": 62.5, "image_width": 1920, "image_height": 1080,
                  "residual_arcmin": 4.5, "validated_at": "2024-05-01T23:00:00Z", "notes": "bússola",
                  "star_review": {"at": "2024-05-01T23:00:00-03:00", "at_utc": "2024-05-02T02:00:00Z",
                                  "points": 6, "matched": 5, "median_residual_px": 3.5,
                                  "median_residual_arcmin": 5.25, "max_px": 9.5}},
  "regions": [{"id": "reg_a1b2c3d4", "kind": "sky", "label": "Céu", "enabled": true,
               "polygon": [[0.0, 0.0], [1.0, 0.0], [1.0, 0.5]]},
              {"id": "reg_e5f6g7h8"}],
  "regions_version": 9, "created_at": "2024-04-01T12:00:00Z"
})";

} // namespace

TEST(SceneRecords, EveryKeyOfAFullSceneNamesItsField) {
    const auto scene = expectRoundTrip<Scene>(fullScene);
    EXPECT_EQ(scene.site->elevM, 760.5);
    EXPECT_EQ(scene.calibration->fovHDeg, 62.5);
    EXPECT_EQ(scene.calibration->imageWidth, 1920);
    EXPECT_EQ(scene.calibration->starReview->medianResidualArcmin, 5.25);
    EXPECT_EQ(scene.regions->size(), 2u);
    EXPECT_FALSE(scene.regions->at(1).kind);
    EXPECT_FALSE(isSkyRegion(scene.regions->at(1)));
}

TEST(SceneRecords, OneBadRegionFailsTheSceneAndItsList) {
    using Kind = DecodeError::Kind;
    expectFailure<Scene>(R"({"id": "s", "regions": [{"id": "r1"}, {"kind": "sky"}]})", Kind::missingKey,
                         "regions[1]");
    expectFailure<std::vector<Scene>>(R"([{"id": "s1"}, {"id": "s2", "regions": [{"id": 5}]}])",
                                      Kind::wrongType, "[1].regions[0].id");
    expectFailure<Scene>(R"({"id": "s", "calibration": {"image_width": 1920.5}})", Kind::wrongType,
                         "calibration.imageWidth");
    expectFailure<Scene>(R"({"id": "s", "regions": [{"id": "r", "enabled": "yes"}]})", Kind::wrongType,
                         "regions[0].enabled");

    auto missing = decode<Scene>(R"({"id": "s"})");
    auto empty = decode<Scene>(R"({"id": "s", "regions": []})");
    ASSERT_TRUE(missing.ok() && empty.ok());
    EXPECT_TRUE(enabledRegions(*missing).empty());
    EXPECT_TRUE(enabledRegions(*empty).empty());
}

TEST(SceneRecords, RegionsBodyWritesTheRegionsAsTheyWereRead) {
    // A region read without a label goes back without one; an empty set is still written.
    auto scene = decode<Scene>(R"({"id": "s", "regions": [{"id": "reg_1", "kind": "terrain",
                                   "polygon": [[0.25, 0.5, 7], [0.3]]}]})");
    ASSERT_TRUE(scene.ok());
    RegionsBody body{.regions = *scene->regions};
    EXPECT_EQ(*encodeValue(body), boost::json::parse(R"({"regions": [{"id": "reg_1", "kind": "terrain",
                                                  "polygon": [[0.25, 0.5, 7.0], [0.3]]}]})"));

    RegionsBody cleared;
    EXPECT_EQ(*encode(cleared), R"({"regions":[]})");

    SceneRegion drawn{.id = newSceneRegionID(),
                      .kind = "sky",
                      .label = "Céu 1",
                      .enabled = true,
                      .polygon = std::vector<std::vector<double>>{{0.1, 0.1}, {0.9, 0.1}, {0.5, 0.75}}};
    const auto written = encodeValue(RegionsBody{.regions = {drawn}});
    ASSERT_TRUE(written.ok());
    const auto& region = written->at("regions").at(0).as_object();
    EXPECT_EQ(region.size(), 5u);
    EXPECT_EQ(region.at("enabled"), true);

    static_assert(!ComparableRecord<RegionsBody>);
}
