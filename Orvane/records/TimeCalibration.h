#pragma once
// The answer of declaring (PUT) or removing (DELETE) a source's time calibration, and the outcome of
// revalidating one. The state the capture applies is in "records/TimeCalibrationState.h".

#include "records/Source.h"
#include "records/TimeCalibrationState.h"

#include <boost/describe/class.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

class RawObject;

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

// The outcome shown after a revalidation, whose answer is untyped: its "message" when that is a JSON
// string, else the standard text; every other field absent.
TimeCalibrationResponse revalidationOutcome(const RawObject& answer);

} // namespace orvane::records
