/*
 * Combines the recorder's reported state with a separately supplied frame age into one verdict,
 * keeping nothing between calls.
 */
#include "records/ContinuousPage.h"

#include <cmath>

namespace orvane::records {

bool continuousHealthy(const ContinuousStatus& status, std::optional<double> lastFrameAgeS) {
    // An absent state compares unequal to the text; `isfinite` stops negative infinity, which
    // would pass `< 3.0`.
    return status.state == "recording" && lastFrameAgeS && std::isfinite(*lastFrameAgeS) &&
           *lastFrameAgeS < 3.0;
}

} // namespace orvane::records
