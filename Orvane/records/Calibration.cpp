/*
 * Compares quality exactly; an absent one is not validated.
 */
#include "records/Calibration.h"

namespace orvane::records {

bool isValidated(const Calibration& calibration) {
    return calibration.quality == "validated";
}

} // namespace orvane::records
