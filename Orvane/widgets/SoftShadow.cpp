/*
 * Draws a card's shadow as a ready-made tinted image that is computed once and then blitted.
 * paint() looks the image up by card size, corner radius, blur radius and colour; on a miss,
 * blurredShape() fills a rounded rectangle into an alpha mask and runs boxBlur() over it, and the
 * mask is then coloured. Offset and opacity are applied only while drawing, so they can change
 * without a new blur. The mask margin and reach() both come from blurSpread(), which keeps the
 * room reserved in line with what is painted.
 */
#include "widgets/SoftShadow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane::widgets {

namespace {

// Three box passes of this half width come close to a Gaussian whose spread is half the radius.
int boxHalfWidth(qreal radius) {
    // Three boxes of width w have a joint variance of (w * w - 1) / 4, so w is sqrt(4 * sigma *
    // sigma + 1) and the half width is (w - 1) / 2. Radius 12 gives sigma 6, w about 12.04 and a
    // half width of 5.52, rounded to 6. The lower bound of 1 means that even radius 0 is blurred a
    // little.
    const qreal sigma = radius / 2;
    return std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
}

// How far three passes carry the shape beyond its edge.
int blurSpread(qreal radius) {
    return 3 * boxHalfWidth(radius);
}

// One pass of a box blur of width 2 * half + 1 over the alpha channel, along rows or columns.
void boxBlur(QImage& image, int half, bool horizontal) {
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int window = 2 * half + 1;
    std::vector<int> source(static_cast<std::size_t>(length));
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> uchar& {
            const int x = horizontal ? i : line;
            const int y = horizontal ? line : i;
            return image.scanLine(y)[x];
        };
        for (int i = 0; i < length; ++i) {
            // The line is copied first because the window still needs original values at positions
            // that have already been overwritten.
            source[static_cast<std::size_t>(i)] = at(i);
        }
        int sum = 0;
        // Positions outside the image count as zero, so the blur fades out at the borders.
        for (int i = -half; i <= half; ++i) {
            sum += (i >= 0 && i < length) ? source[static_cast<std::size_t>(i)] : 0;
        }
        for (int i = 0; i < length; ++i) {
            at(i) = static_cast<uchar>(sum / window);
            // Sliding the window by one drops its left end and takes in the next value on the
            // right, so the cost per pixel does not grow with the blur width.
            const int leaving = i - half;
            const int entering = i + half + 1;
            sum -= (leaving >= 0) ? source[static_cast<std::size_t>(leaving)] : 0;
            sum += (entering < length) ? source[static_cast<std::size_t>(entering)] : 0;
        }
    }
}

// The blurred card shape as an 8-bit alpha mask, `margin` wider than the card on every side.
QImage blurredShape(QSizeF card, qreal cornerRadius, qreal radius, int margin) {
    const QSize size(static_cast<int>(std::ceil(card.width())) + 2 * margin,
                     static_cast<int>(std::ceil(card.height())) + 2 * margin);
    QImage shape(size, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(margin, margin), card), cornerRadius, cornerRadius);
        painter.fillPath(path, Qt::black);
    }
    const int half = boxHalfWidth(radius);
    // Each pass widens the shape by `half` on every side, which is why blurSpread() is three times
    // that value.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(shape, half, true);
        boxBlur(shape, half, false);
    }
    return shape;
}

} // namespace

// The offset only adds room on the side it points to; the opposite side keeps the full blur. With
// radius 12 and offset (0, 4) the margins are 18 left, top and right, and 22 at the bottom.
QMargins SoftShadow::reach() const {
    const int blur = blurSpread(radius);
    const int dx = static_cast<int>(std::ceil(std::abs(offset.x())));
    const int dy = static_cast<int>(std::ceil(std::abs(offset.y())));
    return QMargins(blur + (offset.x() < 0 ? dx : 0), blur + (offset.y() < 0 ? dy : 0),
                    blur + (offset.x() > 0 ? dx : 0), blur + (offset.y() > 0 ? dy : 0));
}

void SoftShadow::paint(QPainter& painter, const QRectF& card, qreal cornerRadius, qreal opacity) const {
    if (card.isEmpty() || opacity <= 0 || color.alpha() == 0) {
        return;
    }
    // The extra pixel leaves an empty ring around the blur, so the image ends in full
    // transparency.
    const int margin = blurSpread(radius) + 1;
    static QCache<QString, QImage> cache(64);
    // Width and height enter with one decimal, so cards that differ by less than that can share an
    // image. Anything else that alters the image's pixels has to be part of this key.
    const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                            .arg(card.width(), 0, 'f', 1)
                            .arg(card.height(), 0, 'f', 1)
                            .arg(cornerRadius)
                            .arg(radius)
                            .arg(color.rgba(), 0, 16);
    QImage* tinted = cache.object(key);
    if (tinted == nullptr) {
        // The shadow colour wherever the blurred shape has coverage.
        const QImage mask = blurredShape(card.size(), cornerRadius, radius, margin);
        tinted = new QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
        tinted->fill(Qt::transparent);
        QPainter tint(tinted);
        tint.drawImage(0, 0, mask);
        // SourceIn keeps the alpha already drawn and replaces its colour, so the mask's coverage
        // is multiplied by the shadow colour's own alpha.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted->rect(), color);
        tint.end();
        // The cache takes ownership and may evict older images. Each entry costs 1 of 64, so the
        // new one is kept and the pointer stays valid for the drawing below.
        cache.insert(key, tinted);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    // Moving back by the margin puts the card's shape inside the image exactly under the card,
    // before the offset shifts it.
    painter.drawImage(card.topLeft() + offset - QPointF(margin, margin), *tinted);
    painter.restore();
}

} // namespace orvane::widgets
