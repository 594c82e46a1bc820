#pragma once
// The picture of the magnifier lens, in device pixels: its soft shadow, the magnified frame inside
// its circle, its ring and its "3×" label, made into one image that painting lays over the video
// as it is.
//
// What does not change with the frame (shadow, circle, ring, label) is drawn once per diameter and
// pixel ratio and kept as a base picture and, for each pixel of the lens's square, the share the
// frame has in it. Each frame is then put together from images alone: the part of the frame under the lens is
// copied into the square (the part the player made at the lens's size as it is; the still, enlarged,
// only where that part does not reach), masked by its share and added to the base. No painter draws
// a large shape for a frame: the raster engine hands such shapes to its thread pool line by line
// and waits, which cost more than the whole decode.

#include "platform/PictureScaler.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>

namespace orvane::playback {

class LensPicture {
public:
    // Where the picture of a lens of `diameter` points, its square's top-left corner at
    // `lensTopLeft` (points), lies on a device of `ratio` device pixels a point: in device pixels.
    // The square starts on the nearest whole device pixel.
    static QRect deviceArea(QPointF lensTopLeft, double diameter, qreal ratio);

    // The lens's picture, for `deviceArea` of the same values: `still` shown filling `stillPlace`
    // and `detail` filling `detailPlace` (points, in the coordinates of `lensTopLeft`), the detail
    // over the still, black where neither reaches. Either image may be null. The picture stays
    // valid until the next call.
    const QImage& make(QPointF lensTopLeft, double diameter, qreal ratio, const QImage& still,
                       const QRectF& stillPlace, const QImage& detail, const QRectF& detailPlace);

private:
    struct Square {
        QPoint origin; // the lens's square on the device, device pixels
        int side = 0;
    };
    static Square squareOf(QPointF lensTopLeft, double diameter, qreal ratio);
    void drawLook(double diameter, qreal ratio);
    // Copies `picture` (made for the device rectangle `place`) into the square at `square`, scaled
    // first when it was made for another size.
    void lay(const QImage& picture, const QRect& place, const Square& square);

    // The look, for `diameter_` and `ratio_`.
    double diameter_ = 0;
    qreal ratio_ = 0;
    QImage base_;  // premultiplied: shadow, ring and label, with the frame's share taken out
    QImage share_; // side x side, its alpha the frame's share of each pixel of the square
    int side_ = 0;
    QPoint squareAt_; // where the square lies in `base_`

    QImage content_; // side x side: the frame under the lens
    QImage picture_;
    platform::PictureScaler scaler_;
};

} // namespace orvane::playback
