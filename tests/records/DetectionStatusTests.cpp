/*
 * Tests how a detection floor becomes a whole number and which detector modes allow ground tuning.
 * `roundedFloor` is checked alone first; the cases for `effectiveGroundFloor` then expect the same
 * rounding and range limits while they check which of two sources wins. Each row or call builds
 * its own optional records, so the tests share no state.
 */
#include "records/DetectionStatus.h"

#include <gtest/gtest.h>
#include <limits>

namespace orvane::records {
namespace {

TEST(GroundFloor, RoundsHalvesAwayFromZeroAndRefusesWhatAnIntegerCannotHold) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double floor;
        std::optional<std::int64_t> rounded;
    };
    // The limits of the integer are not symmetric as doubles. -2^63 is exact and accepted, while
    // the largest int64, 2^63 - 1, has no double of its own, so 2^63 is the first value to refuse.
    // Casting it, or NaN, to an integer would be undefined behaviour.
    const Case cases[] = {
        {7.4, 7},
        {7.5, 8},
        {8.5, 9},
        {-2.5, -3},
        {-2.4, -2},
        {0.0, 0},
        {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
        {9223372036854774784.0, 9223372036854774784}, // the largest double below 2^63
        {9223372036854775808.0, std::nullopt},        // 2^63
        {-9223372036854777856.0, std::nullopt},       // the next double below -2^63
        {1e300, std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.floor);
        EXPECT_EQ(roundedFloor(c.floor), c.rounded);
    }
}

TEST(GroundFloor, PrefersTheDetectorThenTheSettings) {
    auto status = [](std::optional<double> floor) {
        DetectionStatus detection;
        detection.floorGround = floor;
        return std::optional<DetectionStatus>(detection);
    };
    auto settings = [](std::optional<double> floor) {
        EngineSettings settings;
        settings.detection = DetectionSettings{};
        settings.detection->floorGround = floor;
        return std::optional<EngineSettings>(settings);
    };
    struct Case {
        const char* what;
        std::optional<DetectionStatus> detection;
        std::optional<EngineSettings> settings;
        std::optional<std::int64_t> floor;
    };
    // A floor that does not fit an integer gives way to the next source: 1e300 from the detector
    // yields the settings' 6, and -1e30 in the settings with no detector yields nothing. Halves
    // round away from zero from either source: 11.5 gives 12 and -0.5 gives -1.
    const Case cases[] = {
        {"detector", status(11.5), settings(20), 12},
        {"detector without floor", status(std::nullopt), settings(19.5), 20},
        {"no detection section", std::nullopt, settings(-0.5), -1},
        {"detector floor out of range counts as absent", status(1e300), settings(6), 6},
        {"settings without detection", std::nullopt, EngineSettings{}, std::nullopt},
        {"nothing", std::nullopt, std::nullopt, std::nullopt},
        {"settings floor out of range", std::nullopt, settings(-1e30), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(effectiveGroundFloor(c.detection, c.settings), c.floor);
    }
}

TEST(GroundFloor, TuningNeedsAStepMode) {
    auto mode = [](std::optional<std::string> m) {
        DetectionStatus detection;
        detection.floorMode = std::move(m);
        return std::optional<DetectionStatus>(detection);
    };
    // Modes match in exact case, so "Degrau" is refused below while "degrau" is accepted. A
    // missing mode and a missing detection record both count as not available.
    EXPECT_TRUE(groundTuningAvailable(mode("degrau")));
    EXPECT_TRUE(groundTuningAvailable(mode("degrau_ext")));
    EXPECT_TRUE(groundTuningAvailable(mode("horizonte_estimado")));
    EXPECT_FALSE(groundTuningAvailable(mode("faixa_unica")));
    EXPECT_FALSE(groundTuningAvailable(mode("Degrau")));
    EXPECT_FALSE(groundTuningAvailable(mode(std::nullopt)));
    EXPECT_FALSE(groundTuningAvailable(std::nullopt));
}

} // namespace
} // namespace orvane::records
