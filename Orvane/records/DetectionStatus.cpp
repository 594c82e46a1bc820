/*
 * Turns the detector's fractional floors into whole numbers and picks the ground floor in force,
 * trying the live detection section before the engine settings. Both sources pass through the same
 * rounding and range check, so a value from either obeys the same limits. A separate test reads
 * the floor mode to tell whether ground tuning applies.
 */
#include "records/DetectionStatus.h"

#include <cmath>

namespace orvane::records {

std::optional<std::int64_t> roundedFloor(double floor) {
    const double rounded = std::round(floor);
    // 2^63 is exact as a double; every finite value in [-2^63, 2^63) converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    // Checked after rounding and before the cast, which is undefined for a value out of range. NaN
    // compares false with both bounds, so only `isfinite` stops it. The lower bound is allowed
    // because -2^63 fits, while 2^63 is one past the largest value.
    if (!std::isfinite(rounded) || rounded < -limit || rounded >= limit)
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

std::optional<std::int64_t> effectiveGroundFloor(const std::optional<DetectionStatus>& detection,
                                                 const std::optional<EngineSettings>& settings) {
    // A reported floor that cannot be represented, such as NaN, falls through to the settings
    // instead of ending the search: NaN reported and 12.5 configured gives 13.
    if (detection && detection->floorGround) {
        if (auto floor = roundedFloor(*detection->floorGround))
            return floor;
    }
    if (settings && settings->detection && settings->detection->floorGround)
        return roundedFloor(*settings->detection->floorGround);
    return std::nullopt;
}

bool groundTuningAvailable(const std::optional<DetectionStatus>& detection) {
    if (!detection)
        return false;
    const auto& mode = detection->floorMode;
    // An absent mode equals none of these texts, so it gives false, as "faixa_unica" does.
    return mode == "degrau" || mode == "degrau_ext" || mode == "horizonte_estimado";
}

} // namespace orvane::records
