#pragma once
// Turns one preview part (its headers and body) into a `PreviewFrame`: the frame number, media and
// capture times, the overlay, and the picture decoded with TurboJPEG.
//
// Parts without a usable frame number are not decoded. The picture is decoded at a reduced scale
// when the engine sent it wider than the width the preview asked for (`setMaxWidth`) and the overlay
// carries its own pixel space, so the reduction never moves a mark; the scale kept is the smallest
// whose picture is still at least the asked width.
//
// A frame is built in two steps, so that a part whose picture will never be shown is not decoded:
// `readHeaders` reads everything but the picture, `decodePicture` adds it. Pictures take their
// memory from a pool of the decoder's own, reused once the images let go of it.
//
// Holds a TurboJPEG handle: one decoder per thread.

#include "connection/PreviewFrame.h"
#include "connection/PreviewPartParser.h"
#include "platform/Clock.h"
#include "platform/JpegDecoder.h"
#include "platform/PictureBufferPool.h"

#include <QByteArrayView>
#include <cstdint>
#include <memory>
#include <optional>

namespace orvane::connection {

class PreviewFrameDecoder {
public:
    explicit PreviewFrameDecoder(platform::Clock& clock = platform::Clock::system());

    // The picture width the preview asked for ("max_width"); none: always decode at full size.
    void setMaxWidth(std::optional<int> width) { maxWidth_ = width; }

    // Both steps at once.
    PreviewFrame decode(const PreviewPartHeaders& headers, QByteArrayView body);
    // The frame number, times and overlay; no picture yet.
    static PreviewFrame readHeaders(const PreviewPartHeaders& headers);
    // Adds the picture of `body` (when the frame has a usable number and the body is not empty) and
    // stamps the frame's time of receipt.
    void decodePicture(PreviewFrame& frame, QByteArrayView body);

    // "x-frame-seq": a decimal integer with an optional sign that fits 64 bits; else -1.
    static std::int64_t readSequence(const std::optional<QByteArray>& value);
    // "x-media-pts": a decimal floating-point number; else none.
    static std::optional<double> readMediaTime(const std::optional<QByteArray>& value);

private:
    std::optional<QImage> picture(QByteArrayView body, const std::optional<records::OverlayPayload>& overlay);

    platform::Clock& clock_;
    platform::JpegDecoder jpeg_;
    std::shared_ptr<platform::PictureBufferPool> pool_;
    std::optional<int> maxWidth_;
};

} // namespace orvane::connection
