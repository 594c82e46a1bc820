#include "playback/LensPicture.h"

#include "presentation/Theme.h"
#include "widgets/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace orvane::playback {

using presentation::Theme;

namespace {

// Room around the lens's square for the shadow and the ring: 10 points on three sides, 13 below
// (the shadow falls 3 points down).
int sideMargin(qreal ratio) {
    return static_cast<int>(std::ceil(10 * ratio - 1e-9));
}

int bottomMargin(qreal ratio) {
    return static_cast<int>(std::ceil(13 * ratio - 1e-9));
}

int whole(double value) {
    return static_cast<int>(std::lround(value));
}

// A rectangle in points on the device, its edges on the nearest whole device pixels.
QRect onDevice(const QRectF& points, qreal ratio) {
    const int left = whole(points.left() * ratio);
    const int top = whole(points.top() * ratio);
    return {left, top, whole(points.right() * ratio) - left, whole(points.bottom() * ratio) - top};
}

// Draws `image` at `at` in `mode`, in bands of at most 64 lines. The raster engine blends an
// untransformed image in any mode but source-over line by line, and hands more than 95 lines at once
// to its thread pool and waits for it: for a picture this small that costs more than the blend.
void drawInBands(QPainter& painter, QPoint at, const QImage& image, QPainter::CompositionMode mode) {
    constexpr int band = 64;
    painter.setCompositionMode(mode);
    for (int top = 0; top < image.height(); top += band) {
        const int lines = std::min(band, image.height() - top);
        painter.drawImage(at + QPoint(0, top), image, QRect(0, top, image.width(), lines));
    }
}

} // namespace

LensPicture::Square LensPicture::squareOf(QPointF lensTopLeft, double diameter, qreal ratio) {
    return {QPoint(whole(lensTopLeft.x() * ratio), whole(lensTopLeft.y() * ratio)),
            std::max(1, whole(diameter * ratio))};
}

QRect LensPicture::deviceArea(QPointF lensTopLeft, double diameter, qreal ratio) {
    const Square square = squareOf(lensTopLeft, diameter, ratio);
    const int side = sideMargin(ratio);
    return {square.origin.x() - side, square.origin.y() - side, side + square.side + side,
            side + square.side + bottomMargin(ratio)};
}

void LensPicture::drawLook(double diameter, qreal ratio) {
    diameter_ = diameter;
    ratio_ = ratio;
    side_ = squareOf({}, diameter, ratio).side;
    const int margin = sideMargin(ratio);
    squareAt_ = QPoint(margin, margin);
    const QSize size(margin + side_ + margin, margin + side_ + bottomMargin(ratio));
    const auto layer = [&] {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(ratio);
        return image;
    };
    const QRectF lens(margin / ratio, margin / ratio, side_ / ratio, side_ / ratio);

    // Under the frame: the shadow, black at 55 %, about 8 points soft, 3 points down.
    QImage under = layer();
    {
        QPainter painter(&under);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withOpacity(Qt::black, 0.55 / 8));
        for (int i = 8; i >= 1; --i) {
            painter.drawEllipse(lens.translated(0, 3).adjusted(-i, -i, i, i));
        }
    }
    // The circle the frame shows through.
    QImage circle = layer();
    {
        QPainter painter(&circle);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(lens);
    }
    // Over the frame: the ring and the label.
    QImage over = layer();
    {
        QPainter painter(&over);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::withOpacity(Qt::white, 0.92), 4));
        painter.drawEllipse(lens);
        painter.setPen(QPen(Theme::cyan(), 2));
        painter.drawEllipse(lens);

        QFont font = widgets::Typography::caption2();
        font.setWeight(QFont::Bold);
        const QString text = QStringLiteral("3\u00d7");
        const QFontMetricsF metrics(font);
        const QSizeF pill(metrics.horizontalAdvance(text) + 12, metrics.height() + 4);
        const QRectF pillRect(lens.center().x() - pill.width() / 2, lens.bottom() - 8 - pill.height(),
                              pill.width(), pill.height());
        QPainterPath capsule;
        capsule.addRoundedRect(pillRect, pill.height() / 2, pill.height() / 2);
        painter.fillPath(capsule, Theme::withOpacity(Qt::black, 0.68));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(pillRect, Qt::AlignCenter, text);
    }

    // Each pixel is over + (1 - over's alpha) * (frame * coverage + under * (1 - coverage)): the base
    // holds what does not depend on the frame, the share (an alpha mask over the square) the frame's
    // weight.
    base_ = under;
    base_.setDevicePixelRatio(1);
    circle.setDevicePixelRatio(1);
    over.setDevicePixelRatio(1);
    const QRect square(squareAt_, QSize(side_, side_));
    {
        QPainter painter(&base_);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.drawImage(0, 0, circle);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, over);
    }
    share_ = circle.copy(square);
    {
        QPainter painter(&share_);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.drawImage(QPoint(0, 0), over, square);
    }
    content_ = QImage(side_, side_, QImage::Format_ARGB32_Premultiplied);
    picture_ = QImage(base_.size(), QImage::Format_ARGB32_Premultiplied);
}

void LensPicture::lay(const QImage& picture, const QRect& place, const Square& square) {
    if (picture.isNull() || place.isEmpty()) {
        return;
    }
    QImage made = picture;
    // A part made for another size (the view changed since it was asked for) is made at this one;
    // a pixel more or less is the rounding of its place.
    if (std::abs(made.width() - place.width()) > 1 || std::abs(made.height() - place.height()) > 1) {
        made = scaler_.scaled(made, place.size());
    }
    if (made.format() != QImage::Format_RGB32 && made.format() != QImage::Format_ARGB32_Premultiplied) {
        made = made.convertToFormat(QImage::Format_RGB32);
    }
    if (made.devicePixelRatio() != 1) {
        made.setDevicePixelRatio(1); // placed pixel for pixel
    }
    const QRect into = QRect(place.topLeft(), made.size()).intersected(QRect(square.origin, content_.size()));
    if (into.isEmpty()) {
        return;
    }
    QPainter painter(&content_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(into.topLeft() - square.origin, made, into.translated(-place.topLeft()));
}

const QImage& LensPicture::make(QPointF lensTopLeft, double diameter, qreal ratio, const QImage& still,
                                const QRectF& stillPlace, const QImage& detail, const QRectF& detailPlace) {
    if (diameter != diameter_ || ratio != ratio_ || base_.isNull()) {
        drawLook(diameter, ratio);
    }
    const Square square = squareOf(lensTopLeft, diameter, ratio);
    const QRect lens(square.origin, QSize(square.side, square.side));
    content_.fill(0xff000000u);

    const QRect detailAt = onDevice(detailPlace, ratio);
    const QRect stillAt = onDevice(stillPlace, ratio);
    const QRect framed = lens.intersected(stillAt);
    const bool detailShown = !detail.isNull() && !detailAt.isEmpty();
    if (!still.isNull() && !framed.isEmpty() && stillPlace.width() > 0 && stillPlace.height() > 0 &&
        (!detailShown || !detailAt.contains(framed))) {
        // Only the part of the still under the lens, enlarged: the pointer moved on since the
        // detail was made.
        const double across = still.width() / stillPlace.width();
        const double down = still.height() / stillPlace.height();
        const QRectF points(QPointF(framed.left(), framed.top()) / ratio,
                            QSizeF(framed.width(), framed.height()) / ratio);
        const int left = static_cast<int>(std::floor((points.left() - stillPlace.left()) * across));
        const int top = static_cast<int>(std::floor((points.top() - stillPlace.top()) * down));
        const int right = static_cast<int>(std::ceil((points.right() - stillPlace.left()) * across));
        const int bottom = static_cast<int>(std::ceil((points.bottom() - stillPlace.top()) * down));
        const QRect crop = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(still.rect());
        if (!crop.isEmpty()) {
            const QRect place = onDevice(QRectF(stillPlace.left() + crop.left() / across,
                                                stillPlace.top() + crop.top() / down, crop.width() / across,
                                                crop.height() / down),
                                         ratio);
            if (!place.isEmpty()) {
                lay(scaler_.scaled(still.copy(crop), place.size()), place, square);
            }
        }
    }
    if (detailShown) {
        lay(detail, detailAt, square);
    }

    {
        QPainter painter(&content_);
        drawInBands(painter, {}, share_, QPainter::CompositionMode_DestinationIn);
    }
    picture_.setDevicePixelRatio(1);
    {
        QPainter painter(&picture_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, base_);
        drawInBands(painter, squareAt_, content_, QPainter::CompositionMode_Plus);
    }
    picture_.setDevicePixelRatio(ratio);
    return picture_;
}

} // namespace orvane::playback
