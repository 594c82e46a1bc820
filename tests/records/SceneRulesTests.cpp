// Scene regions, their ids, and the defaults of a calibration review.

#include "RecordFixtures.h"
#include "records/CalibrationReview.h"
#include "records/Scene.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

using namespace orvane::records;
using orvane::records::testing::withID;

TEST(SceneRules, NewRegionIDsAreWellFormedAndDoNotRepeat) {
    const std::regex form("^reg_[a-z0-9]{8}$");
    std::set<std::string> seen;
    std::array<int, 36> counts{};
    constexpr int draws = 10000;
    for (int i = 0; i < draws; ++i) {
        const auto id = newSceneRegionID();
        ASSERT_TRUE(std::regex_match(id, form)) << id;
        ASSERT_TRUE(seen.insert(id).second) << "repeated " << id;
        for (char c : id.substr(4))
            ++counts[c >= 'a' ? c - 'a' : 26 + (c - '0')];
    }
    // 80,000 characters over 36 symbols. Every symbol must turn up; and a plain modulo of a byte
    // would favour the first four ("abcd", 8 chances in 256 instead of 7): fair, they make about
    // 8,889 of the characters (standard deviation about 89), biased about 10,000.
    for (std::size_t symbol = 0; symbol < counts.size(); ++symbol)
        EXPECT_GT(counts[symbol], 1800) << "symbol " << symbol;
    const int firstFour = counts[0] + counts[1] + counts[2] + counts[3];
    EXPECT_LT(firstFour, 9400);
    EXPECT_GT(firstFour, 8380);
}

TEST(SceneRules, RegionEnabledKindAndPoints) {
    const std::pair<std::optional<bool>, bool> enabled[] = {
        {std::nullopt, true}, {true, true}, {false, false}};
    for (const auto& [flag, expected] : enabled) {
        auto region = withID<SceneRegion>("reg_a");
        region.enabled = flag;
        EXPECT_EQ(isRegionEnabled(region), expected);
    }
    const std::pair<std::optional<std::string>, bool> kinds[] = {
        {"sky", true}, {"terrain", false}, {"exclude", false}, {std::nullopt, false}, {"SKY", false}};
    for (const auto& [kind, sky] : kinds) {
        auto region = withID<SceneRegion>("reg_a");
        region.kind = kind;
        EXPECT_EQ(isSkyRegion(region), sky);
    }

    struct Case {
        std::optional<std::vector<std::vector<double>>> polygon;
        std::size_t count;
        std::optional<std::vector<PolygonPoint>> editable;
    };
    const Case cases[] = {
        {std::nullopt, 0, std::nullopt},
        {std::vector<std::vector<double>>{}, 0, std::nullopt},
        {std::vector<std::vector<double>>{{0.1, 0.1}, {0.5, 0.5}}, 2, std::nullopt},
        {std::vector<std::vector<double>>{{0.1, 0.1}, {0.3}, {0.5, 0.5}}, 3, std::nullopt},
        {std::vector<std::vector<double>>{{0.25, 0.5, 7}, {0.3}, {0.5, 0.5}, {0.9, 0.1}}, 4,
         std::vector<PolygonPoint>{{0.25, 0.5}, {0.5, 0.5}, {0.9, 0.1}}},
    };
    for (const auto& c : cases) {
        auto region = withID<SceneRegion>("reg_a");
        region.polygon = c.polygon;
        EXPECT_EQ(polygonPointCount(region), c.count);
        EXPECT_EQ(editablePoints(region), c.editable);
    }
}

TEST(SceneRules, SceneNameAndFallbackRegions) {
    auto scene = withID<Scene>("scn_1");
    EXPECT_EQ(sceneName(scene), "scn_1");
    EXPECT_TRUE(enabledRegions(scene).empty());
    scene.label = "";
    EXPECT_EQ(sceneName(scene), "scn_1");
    scene.label = "Quintal";
    EXPECT_EQ(sceneName(scene), "Quintal");

    auto on = withID<SceneRegion>("reg_on");
    auto off = withID<SceneRegion>("reg_off");
    off.enabled = false;
    auto explicitOn = withID<SceneRegion>("reg_yes");
    explicitOn.enabled = true;
    scene.regions = std::vector<SceneRegion>{on, off, explicitOn};
    const auto regions = enabledRegions(scene);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].id, "reg_on");
    EXPECT_EQ(regions[1].id, "reg_yes");
}

TEST(SceneRules, CalibrationQualityAndReviewDefaults) {
    const std::pair<std::optional<std::string>, bool> qualities[] = {{"validated", true},
                                                                     {"approximate", false},
                                                                     {"none", false},
                                                                     {std::nullopt, false},
                                                                     {"Validated", false}};
    for (const auto& [quality, validated] : qualities) {
        Calibration calibration;
        calibration.quality = quality;
        EXPECT_EQ(isValidated(calibration), validated);
    }

    CalibrationReviewResult empty;
    EXPECT_EQ(measuredPoints(empty), 0);
    EXPECT_EQ(matchedPoints(empty), 0);
    EXPECT_EQ(matchingRadiusPx(empty), 40.0);
    CalibrationReviewResult given;
    given.points = 5;
    given.matched = 3;
    given.maxPx = 25;
    EXPECT_EQ(measuredPoints(given), 5);
    EXPECT_EQ(matchedPoints(given), 3);
    EXPECT_EQ(matchingRadiusPx(given), 25.0);

    StarResidual residual;
    EXPECT_EQ(residualName(residual), std::nullopt);
    residual.trackId = "trk_7";
    EXPECT_EQ(residualName(residual), "trk_7");
    residual.label = "Poste";
    EXPECT_EQ(residualName(residual), "Poste");
}
