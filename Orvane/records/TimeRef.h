#pragma once
// One moment of a capture: media time in seconds and the clock times the engine knows for it.

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

struct TimeRef {
    std::optional<double> mediaPtsS;
    std::optional<std::string> captureUtc;
    std::optional<double> captureUtcUncertaintyS;
    std::optional<std::string> timeOrigin;
    std::optional<std::string> receiptUtc;
    std::optional<std::int64_t> timeCalibrationVersion;
};
BOOST_DESCRIBE_STRUCT(TimeRef, (),
                      (mediaPtsS, captureUtc, captureUtcUncertaintyS, timeOrigin, receiptUtc,
                       timeCalibrationVersion))

// What the time line of an event is titled by, chosen from `timeOrigin`.
enum class TimeLineTitle {
    receiptTime,       // "wallclock_receipt": the time of receipt, with an unknown delay
    estimatedExposure, // "calibrated_receipt": the receipt time corrected by a declared delay
    captureTime,       // every other origin, an absent one included
};
TimeLineTitle timeLineTitle(const TimeRef& time);

// How the uncertainty of `captureUtc` can be told.
enum class CaptureUncertainty {
    noCaptureTime, // no capture time at all: the uncertainty reads as a dash
    unknown,       // a capture time without a finite uncertainty
    known,         // a capture time with a finite uncertainty in `captureUtcUncertaintyS`
};
CaptureUncertainty captureUncertainty(const TimeRef& time);

} // namespace orvane::records
