#pragma once
// The questions the screens keep asking of an event: is it a transient, which hypothesis speaks for it,
// which keyframe has a given name; and the identity of a review revision. Text comparisons are exact.

#include "records/Event.h"
#include "records/Hypothesis.h"
#include "records/Keyframe.h"
#include "records/ReviewRevision.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvane::records {

// `transient` true, or a qualification of kind "transient" (a `transient` false does not veto it).
bool isTransient(const Event& event);

// The hypothesis to headline: among the hypotheses not written by the language model (all of them when
// every one was), the first "moderada" one, else the first. Absent without hypotheses.
std::optional<Hypothesis> topHypothesis(const Event& event);

// The first keyframe whose name equals `name`; keyframes without a name never match.
std::optional<Keyframe> keyframe(const Event& event, std::string_view name);

// `eventId` (empty when absent), "#", `revision` in decimal (0 when absent).
std::string reviewRevisionID(const ReviewRevision& revision);

} // namespace orvane::records
