#pragma once
// One frame of the live preview, as the preview stream hands it to its owner.

#include "platform/Clock.h"
#include "records/OverlayPayload.h"

#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::connection {

struct PreviewFrame {
    // From "x-frame-seq"; -1 when the header is missing or not an integer that fits.
    std::int64_t seq = -1;
    // Media time in seconds, from "x-media-pts".
    std::optional<double> mediaPts;
    // The capture time exactly as sent in "x-capture-utc"; absent when empty or "unknown".
    std::optional<std::string> captureUtc;
    // The "x-overlay" payload; absent when missing or unreadable.
    std::optional<records::OverlayPayload> overlay;
    // The decoded picture; absent when `seq` is negative, the body is empty or does not decode.
    // When the engine sent a picture wider than the preview asked for and the overlay carries its
    // own pixel space, it may be decoded at a reduced scale.
    std::optional<QImage> image;
    // When the frame was built, after its picture was decoded.
    platform::WallTime receivedAt{};
};

// The track `trackID` as the overlay of frame `seq` measured it: the first overlay track with that
// id, when the overlay has a finite pixel space, the track was observed in this very frame (its
// `frameSeq` is `seq`) and its box is finite with a width and height above 0. Nothing otherwise.
// The picture is not looked at.
const records::OverlayTrack* measuredTrack(const std::optional<records::OverlayPayload>& overlay,
                                           std::int64_t seq, std::string_view trackID);

} // namespace orvane::connection
