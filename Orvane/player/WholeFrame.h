#pragma once
// The whole of a clip's frame, for the parts cut from it at its own scale (the object card's crop):
// the decoder's planes of an upright frame, held by a reference to its decoded frame and turned
// into pixels only where a part is cut, or a frame already in pixels (a turned clip, or one shown
// at its own size). Immutable once made; `cut` may be called on any thread.

#include "platform/PictureScaler.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>
#include <utility>

namespace orvane::player {

class WholeFrame {
public:
    // A frame already in pixels, upright.
    explicit WholeFrame(QImage pixels);
    // The planes of an upright frame, whose memory `owner` keeps.
    WholeFrame(const platform::PicturePlanes& planes, std::shared_ptr<const void> owner);

    QSize size() const;
    // The part `rect` of the frame, in its pixels, at its own size (32-bit pixels); a null image
    // when it is empty, not wholly inside the frame, or cannot be made.
    QImage cut(QRect rect) const;

    // The planes of the part `wanted` of `planes`, widened to start on a whole chroma sample and to
    // span whole ones, and that part; none when the planes cannot be cut (or the part is empty).
    static std::optional<std::pair<platform::PicturePlanes, QRect>>
    partOf(const platform::PicturePlanes& planes, QRect wanted);

private:
    QImage pixels_;
    platform::PicturePlanes planes_;
    std::shared_ptr<const void> owner_;
};

} // namespace orvane::player
