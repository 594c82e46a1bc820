#pragma once
// The picture of a live or recorded frame, fitted whole into an area with its proportions kept, on
// black: the picture view of the live preview and of the clip player.
//
// The frame sources make each picture off the main thread at the size the area shows it
// (`shownSize`), so that painting puts it on the screen as it is, pixel for pixel, without scaling.
// A picture made for another size (the area was resized since, or its source was told no size) is
// scaled into place until the next one comes.

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class QPainter;

namespace orvane::widgets {

class FramePicture {
public:
    FramePicture() = delete;

    // The whole device pixels an area of `area` points covers at `pixelRatio` device pixels a point.
    static QSize deviceSize(QSizeF area, qreal pixelRatio);
    // The size, in device pixels, of a picture of `source` pixels fitted into an area of `area`
    // points at `pixelRatio` device pixels a point; empty when either size is empty.
    static QSize shownSize(QSize source, QSizeF area, qreal pixelRatio);
    // Where that picture goes in `area`: centred, on whole device pixels. Marks drawn over the
    // picture are placed within this rectangle.
    static QRectF placement(const QRectF& area, QSize source, qreal pixelRatio);
    // Fills `area` with black and paints `picture`, made of a picture of `source` pixels, at its
    // placement. Whether a picture was painted.
    static bool paint(QPainter& painter, const QRectF& area, const QImage& picture, QSize source);
    // Fills with black what of `area` lies outside `picture` (its placement).
    static void paintAround(QPainter& painter, const QRectF& area, const QRectF& picture);
};

} // namespace orvane::widgets
