#pragma once
// A soft drop shadow under a rounded card, painted by the card's parent before the card itself.
//
// The shadow is the card's shape filled with the shadow colour, blurred by `radius` (about twice the
// spread of a Gaussian) and shifted by `offset`. The blurred shape is kept per size, so cards that
// keep their size paint it again from memory.

#include <QColor>
#include <QMargins>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace orvane::widgets {

struct SoftShadow {
    QColor color;
    qreal radius = 0;
    QPointF offset;

    // Paints the shadow of a rounded rectangle `card` (corner radius `cornerRadius`) at `opacity`.
    void paint(QPainter& painter, const QRectF& card, qreal cornerRadius, qreal opacity = 1) const;

    // How far the shadow reaches beyond each edge of its card.
    QMargins reach() const;
};

} // namespace orvane::widgets
