#pragma once
// The state of a source's time calibration as the capture applies it, and the tests made of it. The
// capture status carries it; the answers of declaring and removing a calibration are in
// "records/TimeCalibration.h".

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

struct TimeCalibrationState {
    // "off" (also when absent), "configured", "active", "expired", "suspended".
    std::optional<std::string> state;
    std::optional<std::string> reason;
    std::optional<std::string> message;
    std::optional<double> latencyS;
    std::optional<double> uncertaintyS;
    std::optional<std::string> validUntil;
    std::optional<std::int64_t> version;
    std::optional<std::string> method;
    std::optional<double> remainingS;
};
BOOST_DESCRIBE_STRUCT(TimeCalibrationState, (),
                      (state, reason, message, latencyS, uncertaintyS, validUntil, version, method,
                       remainingS))

// Whether the validity has ended, judged by `remainingS` alone (at or below 0: ended). Absent when
// `remainingS` is absent or not finite; the validity is then told by `validUntil`.
std::optional<bool> validityEnded(const TimeCalibrationState& state);

// Revalidation ends a suspension; it is offered only while the state is "suspended".
bool revalidationOffered(const TimeCalibrationState& state);

// "suspended" and "expired" call for the operator's attention.
bool needsAttention(const TimeCalibrationState& state);

} // namespace orvane::records
