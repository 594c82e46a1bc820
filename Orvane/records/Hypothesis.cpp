/*
 * Classifies a hypothesis by exact, case-sensitive comparison of optional texts, so an absent or
 * unlisted word gives false or 0.
 */
#include "records/Hypothesis.h"

namespace orvane::records {

bool isLanguageModelHypothesis(const Hypothesis& hypothesis) {
    return hypothesis.source == "llm";
}

int strengthSteps(const Hypothesis& hypothesis) {
    if (hypothesis.strength == "fraca")
        return 1;
    if (hypothesis.strength == "moderada")
        return 2;
    if (hypothesis.strength == "forte")
        return 3;
    return 0;
}

} // namespace orvane::records
