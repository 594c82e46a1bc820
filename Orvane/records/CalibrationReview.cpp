/*
 * Supplies fallbacks for absent review fields, so a count of 0 can mean either none or not stated.
 */
#include "records/CalibrationReview.h"

namespace orvane::records {

std::int64_t measuredPoints(const CalibrationReviewResult& result) {
    return result.points.value_or(0);
}

std::int64_t matchedPoints(const CalibrationReviewResult& result) {
    return result.matched.value_or(0);
}

double matchingRadiusPx(const CalibrationReviewResult& result) {
    return result.maxPx.value_or(defaultMatchingRadiusPx);
}

std::optional<std::string> residualName(const StarResidual& residual) {
    // Tests presence only: an empty label still wins over the track id.
    if (residual.label)
        return residual.label;
    return residual.trackId;
}

} // namespace orvane::records
