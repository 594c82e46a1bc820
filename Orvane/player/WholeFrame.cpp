/*
 * Cuts rectangles out of a video frame that is held either as an image or as decoder planes. An
 * image is copied from directly. For planes, `partOf` first narrows the plane pointers to a
 * slightly wider, chroma-aligned part, a scaler turns only that part into pixels, and `cut` copies
 * the wanted rectangle out of the result.
 */
#include "player/WholeFrame.h"

#include <algorithm>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace orvane::player {

WholeFrame::WholeFrame(QImage pixels)
    : pixels_(std::move(pixels)) {}

// `owner` must not be null: its presence is what marks a frame as planes, and without it `size`
// and `cut` would look at the empty `pixels_`.
WholeFrame::WholeFrame(const platform::PicturePlanes& planes, std::shared_ptr<const void> owner)
    : planes_(planes)
    , owner_(std::move(owner)) {}

QSize WholeFrame::size() const {
    return owner_ ? planes_.size : pixels_.size();
}

QImage WholeFrame::cut(QRect rect) const {
    if (rect.isEmpty() || !QRect(QPoint(0, 0), size()).contains(rect)) {
        return {};
    }
    if (!owner_) {
        return pixels_.copy(rect);
    }
    const std::optional<std::pair<platform::PicturePlanes, QRect>> part = partOf(planes_, rect);
    if (!part) {
        return {};
    }
    // A scaler is not shared between threads; each thread that cuts keeps its own.
    thread_local platform::PictureScaler scaler;
    // The target size is the part's own, so nothing is resized and offsets stay valid pixel for
    // pixel: for a rectangle from column 5 and a part from column 4, the copy below starts at
    // column 1.
    const QImage pixels = scaler.scaled(part->first, part->second.size());
    if (pixels.isNull()) {
        return {};
    }
    // The pixels belong to the scaler's pool: the part asked for is copied out of them.
    return pixels.copy(rect.translated(-part->second.topLeft()));
}

std::optional<std::pair<platform::PicturePlanes, QRect>>
WholeFrame::partOf(const platform::PicturePlanes& planes, QRect wanted) {
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(planes.format));
    // The pointer arithmetic below needs plain samples in memory at whole-byte steps. Hardware
    // surfaces, bit-packed formats and palettes, whose second plane is a colour table, do not
    // offer that.
    if (format == nullptr ||
        (format->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL)) != 0) {
        return std::nullopt;
    }
    // Clipping comes first, so the coordinates are not negative and the integer divisions below
    // round down.
    wanted = wanted.intersected(QRect(QPoint(0, 0), planes.size));
    if (wanted.isEmpty()) {
        return std::nullopt;
    }
    // The part starts on a whole chroma sample and spans whole ones.
    const int alignX = 1 << format->log2_chroma_w;
    const int alignY = 1 << format->log2_chroma_h;
    const int left = wanted.left() / alignX * alignX;
    const int top = wanted.top() / alignY * alignY;
    // `right()` is the last column inside, not the one after it. With `alignX` 2 and columns 5 to
    // 8, `left` becomes 4 and `right` (8 + 2) / 2 * 2 = 10. The limit matters for an odd width,
    // where the last chroma sample covers a single column.
    const int right = std::min(planes.size.width(), (wanted.right() + alignX) / alignX * alignX);
    const int bottom = std::min(planes.size.height(), (wanted.bottom() + alignY) / alignY * alignY);
    const QRect part(left, top, right - left, bottom - top);
    if (part.isEmpty()) {
        return std::nullopt;
    }
    // A view, not a copy: format and strides remain those of the source, whose memory must outlive
    // the use of the part.
    platform::PicturePlanes cut = planes;
    cut.size = part.size();
    for (int c = 0; c < format->nb_components; ++c) {
        const AVComponentDescriptor& component = format->comp[c];
        const bool chroma = (format->flags & AV_PIX_FMT_FLAG_RGB) == 0 && (c == 1 || c == 2);
        const int x = chroma ? left >> format->log2_chroma_w : left;
        const int y = chroma ? top >> format->log2_chroma_h : top;
        if (planes.data[component.plane] == nullptr) {
            return std::nullopt;
        }
        // Each plane is moved once, by its first component.
        bool first = true;
        for (int earlier = 0; earlier < c; ++earlier) {
            first = first && format->comp[earlier].plane != component.plane;
        }
        if (first) {
            // `step` is the distance in bytes between neighbouring samples of one component, so it
            // also covers interleaved planes. The component's own offset is left out, which keeps
            // the pointer at the start of the interleaved group.
            cut.data[component.plane] = planes.data[component.plane] +
                                        static_cast<std::ptrdiff_t>(y) * planes.strides[component.plane] +
                                        static_cast<std::ptrdiff_t>(x) * component.step;
        }
    }
    return std::pair{cut, part};
}

} // namespace orvane::player
