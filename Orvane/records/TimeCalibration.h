#pragma once
// What the engine reports about a source's time calibration: the state the capture applies, and the
// answer of declaring (PUT) or removing (DELETE) a calibration.

#include "records/Record.h"
#include "records/Source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct RawObject;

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

// Never compared or hashed.
struct TimeCalibrationResponse {
    std::optional<Source> source;
    std::optional<TimeCalibrationState> timeCalibration;
    // Kinds of correlation with outside sky data: "stars", "adsb", "satellites".
    std::optional<std::vector<std::string>> contextEnabled;
    std::optional<std::vector<std::string>> contextBlocked;
    std::optional<std::string> message;

    using Wrapper = void;
};
BOOST_DESCRIBE_STRUCT(TimeCalibrationResponse, (),
                      (source, timeCalibration, contextEnabled, contextBlocked, message))

// Whether the validity has ended, judged by `remainingS` alone (at or below 0: ended). Absent when
// `remainingS` is absent or not finite; the validity is then told by `validUntil`.
std::optional<bool> validityEnded(const TimeCalibrationState& state);

// Revalidation ends a suspension; it is offered only while the state is "suspended".
bool revalidationOffered(const TimeCalibrationState& state);

// "suspended" and "expired" call for the operator's attention.
bool needsAttention(const TimeCalibrationState& state);

// The outcome shown after a revalidation, whose answer is untyped: its "message" when that is a JSON
// string, else the standard text; every other field absent.
TimeCalibrationResponse revalidationOutcome(const RawObject& answer);

} // namespace orvane::records
