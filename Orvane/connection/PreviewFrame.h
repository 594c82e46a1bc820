#pragma once
// One frame of the live preview, as the preview stream hands it to its owner.

#include "platform/Clock.h"
#include "records/OverlayPayload.h"

#include <QImage>
#include <QSize>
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
    // While the stream knows the area its owner shows the pictures in, the picture is made at the
    // size it takes there (`PreviewStream::setShownArea`). Otherwise, when the engine sent a picture
    // wider than the preview asked for and the overlay carries its own pixel space, it may be
    // decoded at a reduced scale.
    std::optional<QImage> image;
    // The size of the picture as the engine sent it; empty without a picture.
    QSize pictureSize;
    // The size the picture's header claimed when it was beyond every picture this application
    // decodes (`RemoteImageFile::withinBound`) and so refused; empty otherwise.
    QSize refusedSize;
    // On a frame that measures the track the stream follows, while `image` is made at the shown
    // size: the picture as it is decoded without a shown size, which the live crop is cut from.
    std::optional<QImage> wholeImage;
    // When the frame was built, after its picture was decoded.
    platform::WallTime receivedAt{};
    // A frame delivered before with its picture at the smallest scale, made again now that a view
    // shows the pictures: nothing new came from the engine (`receivedAt` is the first delivery's).
    bool remade = false;

    // The picture with the most detail: `wholeImage` when there is one, else `image`. On a frame
    // that measures the followed track it carries no marks laid over by the stream.
    const std::optional<QImage>& detailedImage() const { return wholeImage ? wholeImage : image; }
    // The size of the picture as sent: `pictureSize`, else that of `image`; empty without either.
    QSize sentSize() const;
};

// The track `trackID` as the overlay of frame `seq` measured it: the first overlay track with that
// id, when the overlay has a finite pixel space, the track was observed in this very frame (its
// `frameSeq` is `seq`) and its box is finite with a width and height above 0. Nothing otherwise.
// The picture is not looked at.
const records::OverlayTrack* measuredTrack(const std::optional<records::OverlayPayload>& overlay,
                                           std::int64_t seq, std::string_view trackID);

} // namespace orvane::connection
