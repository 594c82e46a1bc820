/*
 * Judges a calibration state from its fields alone, without reading a clock.
 */
#include "records/TimeCalibrationState.h"

#include <cmath>

namespace orvane::records {

std::optional<bool> validityEnded(const TimeCalibrationState& state) {
    if (!state.remainingS || !std::isfinite(*state.remainingS))
        return std::nullopt;
    // Exactly 0.0 counts as ended, 0.5 does not.
    return *state.remainingS <= 0.0;
}

bool revalidationOffered(const TimeCalibrationState& state) {
    // An absent state equals no text, so it gives false.
    return state.state == "suspended";
}

bool needsAttention(const TimeCalibrationState& state) {
    return state.state == "suspended" || state.state == "expired";
}

} // namespace orvane::records
