#pragma once
// One still picture kept for an event, by role ("before", "edge", "after") and media time.

#include <boost/describe/class.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct Keyframe {
    std::optional<std::string> name;
    std::optional<double> mediaPtsS;
};
BOOST_DESCRIBE_STRUCT(Keyframe, (), (name, mediaPtsS))

// The keyframe of an event's list thumbnail: the first of "edge", "before" and "after" that the
// list holds, or nothing. Keyframes without a name are never chosen.
std::optional<Keyframe> thumbnailKeyframe(const std::vector<Keyframe>& keyframes);

} // namespace orvane::records
