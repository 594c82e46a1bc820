/*
 * Paints the focus mark in two shapes that share their colours and ring width: a closed rounded
 * ring, and straight strips for one table cell at a time, which together frame the whole row. The
 * overload that takes a view only decides whether to draw, then passes on to the plain one. Both
 * painting routines leave the painter's state as they found it.
 */
#include "widgets/FocusRing.h"

#include "presentation/Theme.h"

#include <QPainter>
#include <QPen>
#include <QWidget>
#include <algorithm>

namespace orvane::widgets {

using presentation::Theme;

namespace {

// The light ring's colour, and the dark line's that keeps it apart from what lies under it.
QPen focusLightPen() {
    return QPen(Theme::textPrimary(), focusRingWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

QPen focusDarkPen() {
    return QPen(Theme::background(), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

} // namespace

void paintFocusRing(QPainter& painter, const QWidget& view, const QRectF& area, qreal radius) {
    if (view.hasFocus()) {
        paintFocusRing(painter, area, radius);
    }
}

void paintFocusRing(QPainter& painter, const QRectF& area, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A stroke straddles its path, so the path moves in by half the pen's width to stay within
    // `area`: at width 2 it runs 1 inside, and the ring covers 0 to 2 from the edge.
    const qreal half = focusRingWidth / 2;
    const QRectF light = area.adjusted(half, half, -half, -half);
    painter.setPen(focusLightPen());
    painter.drawRoundedRect(light, radius, radius);
    // Half the ring plus half the dark pen, 1 + 0.5 = 1.5, puts the dark line at 2 to 3 from the
    // edge, touching the ring. The corner radius shrinks alike, 5 to 3.5, and stops at 0.
    const qreal inset = half + 0.5;
    const qreal inner = std::max<qreal>(radius - inset, 0);
    painter.setPen(focusDarkPen());
    painter.drawRoundedRect(light.adjusted(inset, inset, -inset, -inset), inner, inner);
    painter.restore();
}

void paintFocusRowPart(QPainter& painter, const QRectF& cell, bool opensRow, bool closesRow) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF& band = cell;
    const qreal w = focusRingWidth;
    const QColor light = Theme::textPrimary();
    painter.fillRect(QRectF(band.left(), band.top(), band.width(), w), light);
    painter.fillRect(QRectF(band.left(), band.bottom() - w + 1, band.width(), w), light);
    if (opensRow) {
        painter.fillRect(QRectF(band.left(), band.top(), w, band.height()), light);
    }
    if (closesRow) {
        painter.fillRect(QRectF(band.right() - w + 1, band.top(), w, band.height()), light);
    }
    const QColor dark = Theme::background();
    const qreal left = band.left() + (opensRow ? w : 0);
    const qreal right = band.right() + 1 - (closesRow ? w : 0);
    painter.fillRect(QRectF(left, band.top() + w, right - left, 1), dark);
    painter.fillRect(QRectF(left, band.bottom() - w, right - left, 1), dark);
    if (opensRow) {
        painter.fillRect(QRectF(left, band.top() + w, 1, band.height() - 2 * w), dark);
    }
    if (closesRow) {
        painter.fillRect(QRectF(right - 1, band.top() + w, 1, band.height() - 2 * w), dark);
    }
    painter.restore();
}

} // namespace orvane::widgets
