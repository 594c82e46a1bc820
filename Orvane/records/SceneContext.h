#pragma once
// The memory summary of a scene, used only by the engine's local analysis.

#include "records/Calibration.h"
#include "records/Site.h"

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

struct SceneContext {
    std::optional<std::int64_t> patternsActive;
    std::optional<std::int64_t> patternsReview;
    std::optional<std::int64_t> reviewedExamples;
    std::optional<std::string> lastReviewAt;
    std::optional<Site> site;
    std::optional<Calibration> calibration;
};
BOOST_DESCRIBE_STRUCT(SceneContext, (),
                      (patternsActive, patternsReview, reviewedExamples, lastReviewAt, site, calibration))

} // namespace orvane::records
