/*
 * Works out where a fitted frame lies in an area and paints it there on black. Sizes are reckoned
 * in whole device pixels and turned back into points only for the final rectangle, so `paint` can
 * compare the picture's own size with the expected one and choose between a plain copy and a
 * smooth scale.
 */
#include "widgets/FramePicture.h"

#include "platform/PictureScaler.h"

#include <QPaintDevice>
#include <QPainter>
#include <cmath>

namespace orvane::widgets {

// Under the picture the picture itself covers everything.
void FramePicture::paintAround(QPainter& painter, const QRectF& area, const QRectF& picture) {
    // Needs a `picture` that overlaps `area`; `paint` handles an empty placement before it calls
    // this. The upper and lower bands take the full width, the side bands only the height between
    // them.
    const QRectF inside = picture.intersected(area);
    painter.fillRect(QRectF(area.left(), area.top(), area.width(), inside.top() - area.top()), Qt::black);
    painter.fillRect(QRectF(area.left(), inside.bottom(), area.width(), area.bottom() - inside.bottom()),
                     Qt::black);
    painter.fillRect(QRectF(area.left(), inside.top(), inside.left() - area.left(), inside.height()),
                     Qt::black);
    painter.fillRect(QRectF(inside.right(), inside.top(), area.right() - inside.right(), inside.height()),
                     Qt::black);
}

// The small addend keeps a product such as 149.9999999 from losing a pixel to rounding error,
// while 150.75 still gives 150.
QSize FramePicture::deviceSize(QSizeF area, qreal pixelRatio) {
    // A part of a pixel is left to the black around the picture.
    return {int(std::floor(area.width() * pixelRatio + 1e-6)),
            int(std::floor(area.height() * pixelRatio + 1e-6))};
}

QSize FramePicture::shownSize(QSize source, QSizeF area, qreal pixelRatio) {
    return platform::PictureScaler::fittedSize(source, deviceSize(area, pixelRatio));
}

QRectF FramePicture::placement(const QRectF& area, QSize source, qreal pixelRatio) {
    const QSize shown = shownSize(source, area.size(), pixelRatio);
    if (shown.isEmpty()) {
        return {};
    }
    // The margin is rounded down in device pixels, then divided back into points: 200 points at
    // ratio 1.5 are 300 pixels, so a picture 225 wide gets 37.5, hence 37 pixels, or about 24.67
    // points.
    return {area.x() + std::floor((area.width() * pixelRatio - shown.width()) / 2) / pixelRatio,
            area.y() + std::floor((area.height() * pixelRatio - shown.height()) / 2) / pixelRatio,
            shown.width() / pixelRatio, shown.height() / pixelRatio};
}

bool FramePicture::paint(QPainter& painter, const QRectF& area, const QImage& picture, QSize source) {
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF target = placement(area, source, ratio);
    if (picture.isNull() || target.isEmpty()) {
        painter.fillRect(area, Qt::black);
        return false;
    }
    paintAround(painter, area, target);
    if (picture.size() == shownSize(source, area.size(), ratio)) {
        // As it is, pixel for pixel.
        painter.drawImage(target, picture);
        return true;
    }
    // The smoothing hint is set between save and restore so that it does not carry over to what
    // the caller paints next.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, picture);
    painter.restore();
    return true;
}

} // namespace orvane::widgets
