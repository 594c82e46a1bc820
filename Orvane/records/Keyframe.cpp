/*
 * Searches the whole list once per role, so the order of roles outranks the order of the list,
 * which only settles which of two same-named keyframes wins.
 */
#include "records/Keyframe.h"

#include <algorithm>
#include <string_view>

namespace orvane::records {

std::optional<Keyframe> thumbnailKeyframe(const std::vector<Keyframe>& keyframes) {
    for (std::string_view role : {"edge", "before", "after"}) {
        auto found = std::find_if(keyframes.begin(), keyframes.end(),
                                  [&](const Keyframe& keyframe) { return keyframe.name == role; });
        if (found != keyframes.end())
            return *found;
    }
    return std::nullopt;
}

} // namespace orvane::records
