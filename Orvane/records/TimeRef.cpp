/*
 * Sorts a moment into display cases by its origin text and by which fields are present, without
 * parsing a time.
 */
#include "records/TimeRef.h"

#include <cmath>

namespace orvane::records {

TimeLineTitle timeLineTitle(const TimeRef& time) {
    if (time.timeOrigin == "wallclock_receipt")
        return TimeLineTitle::receiptTime;
    if (time.timeOrigin == "calibrated_receipt")
        return TimeLineTitle::estimatedExposure;
    return TimeLineTitle::captureTime;
}

CaptureUncertainty captureUncertainty(const TimeRef& time) {
    if (!time.captureUtc)
        return CaptureUncertainty::noCaptureTime;
    // Reached with a capture time present; NaN or infinity here counts as unknown.
    if (!time.captureUtcUncertaintyS || !std::isfinite(*time.captureUtcUncertaintyS))
        return CaptureUncertainty::unknown;
    return CaptureUncertainty::known;
}

} // namespace orvane::records
