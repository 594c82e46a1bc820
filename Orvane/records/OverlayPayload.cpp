/*
 * Turns header text into an overlay record and answers what a drawer needs from it: the class of a
 * track, the outline of a region, the raw candidates. The functions share no state and work on the
 * decoded record or a part of it. Outlines come out as fractions of the picture, while raw
 * candidates stay in overlay pixels.
 */
#include "records/OverlayPayload.h"

#include "records/Coding.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvane::records {

std::optional<OverlayPayload> readOverlayHeader(std::string_view headerValue) {
    auto overlay = decode<OverlayPayload>(headerValue);
    if (!overlay)
        return std::nullopt;
    return std::move(overlay).value();
}

OverlayTrackClass classifyOverlayTrack(const OverlayTrack& track) {
    if (track.state == "tentative")
        return OverlayTrackClass::candidate;
    if (track.visibility == "scene_context")
        return OverlayTrackClass::sceneContext;
    // An absent flag falls back to the state, but an explicit false does not: false with
    // "confirmed" ends up held.
    if (track.observedThisFrame == true || (!track.observedThisFrame && track.state == "confirmed"))
        return OverlayTrackClass::measured;
    return OverlayTrackClass::held;
}

bool hasPosition(const OverlayTrack& track) {
    return track.x && track.y;
}

bool hasPixelSpace(const OverlayPayload& overlay) {
    // An empty optional compares less than a number, so an absent size fails without a test of its
    // own.
    return overlay.w > 0.0 && overlay.h > 0.0;
}

bool isSkyOutline(const OverlayRegion& region) {
    return region.kind == "sky";
}

std::optional<std::vector<PolygonPoint>> normalizedOutline(const OverlayRegion& region, double width,
                                                           double height) {
    if (!region.polygon)
        return std::nullopt;
    auto points = readPoints(*region.polygon);
    if (points.size() < 3)
        return std::nullopt;
    const bool normalised = std::all_of(points.begin(), points.end(),
                                        [](const PolygonPoint& p) { return p.x <= 1.5 && p.y <= 1.5; });
    if (normalised)
        return points;
    // The size matters only for pixel polygons. With 640 x 360, (320, 180) becomes (0.5, 0.5), and
    // a vertex (1, 1) of the same polygon is divided too.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;
    for (auto& point : points) {
        point.x /= width;
        point.y /= height;
    }
    return points;
}

std::vector<RawCandidate> rawCandidates(const OverlayPayload& overlay) {
    std::vector<RawCandidate> candidates;
    if (!overlay.observations)
        return candidates;
    for (const auto& entry : *overlay.observations) {
        if (entry.size() < 2)
            continue;
        // The size test must come first: an entry of two to four numbers has no element 4 and
        // stays unflagged.
        candidates.push_back({entry[0], entry[1], entry.size() >= 5 && entry[4] >= 0.5});
    }
    return candidates;
}

} // namespace orvane::records
