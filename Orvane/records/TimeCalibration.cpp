#include "records/TimeCalibration.h"

#include "records/RawObject.h"

#include <cmath>

namespace orvane::records {

std::optional<bool> validityEnded(const TimeCalibrationState& state) {
    if (!state.remainingS || !std::isfinite(*state.remainingS))
        return std::nullopt;
    return *state.remainingS <= 0.0;
}

bool revalidationOffered(const TimeCalibrationState& state) {
    return state.state == "suspended";
}

bool needsAttention(const TimeCalibrationState& state) {
    return state.state == "suspended" || state.state == "expired";
}

TimeCalibrationResponse revalidationOutcome(const RawObject& answer) {
    TimeCalibrationResponse outcome;
    const auto member = answer.raw.find("message");
    if (member != answer.raw.end() && member->second.stringValue())
        outcome.message = *member->second.stringValue();
    else
        outcome.message = "Suspensão encerrada para esta sessão.";
    return outcome;
}

} // namespace orvane::records
