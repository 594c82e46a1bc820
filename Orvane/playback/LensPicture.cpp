#include "playback/LensPicture.h"

#include "presentation/Theme.h"
#include "widgets/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>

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

// `pixel` (premultiplied) times `share` / 255, rounded: two channels at once in each half.
std::uint32_t times(std::uint32_t pixel, std::uint32_t share) {
    std::uint32_t redBlue = (pixel & 0x00ff00ffu) * share;
    redBlue = ((redBlue + ((redBlue >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    std::uint32_t alphaGreen = ((pixel >> 8) & 0x00ff00ffu) * share;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
    return alphaGreen | redBlue;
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
    // holds what does not depend on the frame, the share the frame's weight. Both are rounded down,
    // so that base and frame together never exceed a whole pixel.
    base_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    share_.assign(static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_), 0);
    const QRect square(squareAt_, QSize(side_, side_));
    for (int y = 0; y < size.height(); ++y) {
        const auto* u = reinterpret_cast<const std::uint32_t*>(under.constScanLine(y));
        const auto* c = reinterpret_cast<const std::uint32_t*>(circle.constScanLine(y));
        const auto* o = reinterpret_cast<const std::uint32_t*>(over.constScanLine(y));
        auto* b = reinterpret_cast<std::uint32_t*>(base_.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const std::uint32_t clear = 255 - (o[x] >> 24);
            const std::uint32_t coverage = square.contains(x, y) ? c[x] >> 24 : 0;
            std::uint32_t pixel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const std::uint32_t channel =
                    ((o[x] >> shift) & 0xffu) + clear * (255 - coverage) * ((u[x] >> shift) & 0xffu) / 65025;
                pixel |= channel << shift;
            }
            b[x] = pixel;
            if (coverage > 0) {
                share_[static_cast<std::size_t>(y - squareAt_.y()) * static_cast<std::size_t>(side_) +
                       static_cast<std::size_t>(x - squareAt_.x())] =
                    static_cast<std::uint8_t>(clear * coverage / 255);
            }
        }
    }
    content_ = QImage(side_, side_, QImage::Format_RGB32);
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
    const QRect into = QRect(place.topLeft(), made.size()).intersected(QRect(square.origin, content_.size()));
    if (into.isEmpty()) {
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(into.width()) * 4;
    for (int y = into.top(); y <= into.bottom(); ++y) {
        std::memcpy(content_.scanLine(y - square.origin.y()) + (into.left() - square.origin.x()) * 4,
                    made.constScanLine(y - place.top()) + (into.left() - place.left()) * 4, bytes);
    }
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

    if (picture_.size() != base_.size()) {
        picture_ = QImage(base_.size(), QImage::Format_ARGB32_Premultiplied);
    }
    std::memcpy(picture_.bits(), base_.constBits(), static_cast<std::size_t>(base_.sizeInBytes()));
    for (int y = 0; y < side_; ++y) {
        const std::uint8_t* share =
            share_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(side_);
        const auto* frame = reinterpret_cast<const std::uint32_t*>(content_.constScanLine(y));
        auto* out = reinterpret_cast<std::uint32_t*>(picture_.scanLine(squareAt_.y() + y)) + squareAt_.x();
        for (int x = 0; x < side_; ++x) {
            if (share[x] != 0) {
                out[x] += times(frame[x] | 0xff000000u, share[x]);
            }
        }
    }
    picture_.setDevicePixelRatio(ratio);
    return picture_;
}

} // namespace orvane::playback
