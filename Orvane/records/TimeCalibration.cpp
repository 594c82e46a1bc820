/*
 * Reduces an untyped answer to a response that carries nothing but a text, falling back to a fixed
 * sentence when no string was sent.
 */
#include "records/TimeCalibration.h"

#include "records/RawObject.h"

namespace orvane::records {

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
