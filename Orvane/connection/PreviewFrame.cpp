/*
 * Answers two questions about a received frame: how large its picture was as sent, and whether its
 * overlay holds a box for a given track that was measured in that same frame.
 */
#include "connection/PreviewFrame.h"

#include <algorithm>
#include <cmath>

namespace orvane::connection {

namespace {

bool finite(const std::optional<double>& value) {
    return value && std::isfinite(*value);
}

} // namespace

QSize PreviewFrame::sentSize() const {
    if (!pictureSize.isEmpty()) {
        return pictureSize;
    }
    return image ? image->size() : QSize();
}

const records::OverlayTrack* measuredTrack(const std::optional<records::OverlayPayload>& overlay,
                                           std::int64_t seq, std::string_view trackID) {
    if (!overlay || !overlay->tracks || !records::hasPixelSpace(*overlay) || !finite(overlay->w) ||
        !finite(overlay->h)) {
        return nullptr;
    }
    // Only the first track with this id is judged: if it fails a check below, a later one with the
    // same id is not tried.
    const auto found = std::find_if(overlay->tracks->begin(), overlay->tracks->end(),
                                    [&](const records::OverlayTrack& t) { return t.id == trackID; });
    if (found == overlay->tracks->end()) {
        return nullptr;
    }
    const records::OverlayTrack& track = *found;
    if (track.observedThisFrame != true || track.frameSeq != seq) {
        return nullptr;
    }
    if (!finite(track.x) || !finite(track.y) || !finite(track.w) || !finite(track.h) || !(*track.w > 0.0) ||
        !(*track.h > 0.0)) {
        return nullptr;
    }
    // Points into the caller's `overlay`, so it must not be used after that overlay is destroyed
    // or its tracks change.
    return &track;
}

} // namespace orvane::connection
