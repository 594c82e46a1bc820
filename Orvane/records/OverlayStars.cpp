/*
 * Decides whether stars are drawn, which star overlay stays current and how a star is labelled.
 */
#include "records/OverlayStars.h"

namespace orvane::records {

bool starsDrawable(const OverlayStars& stars) {
    return stars.status == "ok";
}

std::optional<OverlayStars> updatedStars(std::optional<OverlayStars> last,
                                         const std::optional<OverlayStars>& incoming) {
    // A record that is present but holds no stars still replaces the last one.
    if (incoming)
        return incoming;
    return last;
}

std::optional<std::string> starName(const OverlayStar& star) {
    if (star.name)
        return star.name;
    if (star.hip)
        return "HIP " + std::to_string(*star.hip);
    return std::nullopt;
}

} // namespace orvane::records
