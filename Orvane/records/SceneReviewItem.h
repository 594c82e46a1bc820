#pragma once
// A reviewed event kept as an example in a scene's memory; identified by `eventId`.

#include "records/ReviewRevision.h"
#include "records/TrackFeatures.h"

#include <boost/describe/class.hpp>
#include <optional>
#include <string>

namespace orvane::records {

struct SceneReviewItem {
    std::string eventId;
    std::optional<std::string> eventLabel;
    std::optional<TrackFeatures> features;
    ReviewRevision review;
};
BOOST_DESCRIBE_STRUCT(SceneReviewItem, (), (eventId, eventLabel, features, review))

} // namespace orvane::records
