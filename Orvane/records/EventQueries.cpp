/*
 * Answers questions about records by scanning their lists for the first fit, so list order decides
 * between equals, and absent lists or fields lead to a fallback, not an error.
 */
#include "records/EventQueries.h"

#include <vector>

namespace orvane::records {

bool isTransient(const Event& event) {
    // An absent flag and a false one both fall through to the qualification.
    if (event.transient == true)
        return true;
    return event.qualification && event.qualification->kind == "transient";
}

std::optional<Hypothesis> topHypothesis(const Event& event) {
    if (!event.hypotheses || event.hypotheses->empty())
        return std::nullopt;
    std::vector<const Hypothesis*> candidates;
    for (const Hypothesis& hypothesis : *event.hypotheses) {
        // A hypothesis without a source also passes, since an absent optional differs from "llm".
        if (hypothesis.source != "llm")
            candidates.push_back(&hypothesis);
    }
    if (candidates.empty()) {
        for (const Hypothesis& hypothesis : *event.hypotheses)
            candidates.push_back(&hypothesis);
    }
    for (const Hypothesis* candidate : candidates) {
        if (candidate->strength == "moderada")
            return *candidate;
    }
    // Never empty here: the list has elements, and the second loop takes them all when the first
    // took none.
    return *candidates.front();
}

std::optional<Keyframe> keyframe(const Event& event, std::string_view name) {
    if (!event.keyframes)
        return std::nullopt;
    for (const Keyframe& frame : *event.keyframes) {
        if (frame.name && *frame.name == name)
            return frame;
    }
    return std::nullopt;
}

std::string reviewRevisionID(const ReviewRevision& revision) {
    // With both fields absent the result is "#0".
    return revision.eventId.value_or(std::string()) + "#" + std::to_string(revision.revision.value_or(0));
}

} // namespace orvane::records
