#pragma once
// One detected (or operator-marked) event: when it happened, the tracks that make it up, what
// was measured, the explanations offered, the clip and pictures kept, the public context
// consulted, the operator's verdict and the analysis job that belongs to it.

#include "records/AnalysisRef.h"
#include "records/ClipInfo.h"
#include "records/EventContext.h"
#include "records/Hypothesis.h"
#include "records/Keyframe.h"
#include "records/PatternMatch.h"
#include "records/Qualification.h"
#include "records/ReviewRevision.h"
#include "records/TimeRef.h"
#include "records/TrackFeatures.h"

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct Event {
    std::string id;
    std::optional<std::string> label;
    std::optional<std::string> sourceId;
    std::optional<std::string> sceneId;
    std::optional<std::int64_t> calibrationVersion;
    std::optional<std::string> state; // only "active" is told apart: an event still being measured
    std::optional<bool> manual;
    std::optional<TimeRef> start;
    std::optional<TimeRef> end;
    std::optional<double> durationS;
    std::optional<std::vector<std::string>> trackIds;
    std::optional<std::string> primaryTrackId;
    std::optional<TrackFeatures> features;
    std::optional<std::vector<Hypothesis>> hypotheses;
    std::optional<std::vector<std::string>> limitations;
    std::optional<std::vector<PatternMatch>> patternMatches;
    std::optional<ClipInfo> clip;
    std::optional<std::vector<Keyframe>> keyframes;
    std::optional<EventContext> context;
    std::optional<ReviewRevision> review; // absent: not reviewed
    std::optional<AnalysisRef> analysis;
    std::optional<bool> transient;
    std::optional<Qualification> qualification;
    std::optional<std::int64_t> regionsVersion;
    std::optional<std::string> createdAt;
    std::optional<std::string> updatedAt;
};
BOOST_DESCRIBE_STRUCT(Event, (),
                      (id, label, sourceId, sceneId, calibrationVersion, state, manual, start, end, durationS,
                       trackIds, primaryTrackId, features, hypotheses, limitations, patternMatches, clip,
                       keyframes, context, review, analysis, transient, qualification, regionsVersion,
                       createdAt, updatedAt))

// True while the event is still open and being measured (`state` exactly "active").
bool isActive(const Event& event);

// The event's name for the operator: its label, or its id when the label is absent or empty.
std::string eventName(const Event& event);

} // namespace orvane::records
