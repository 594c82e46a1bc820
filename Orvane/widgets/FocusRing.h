#pragma once
// The keyboard focus look of the views that paint themselves: a thin cyan ring just inside the
// view's edge, drawn while the view has the focus, so a Tab press always shows where it landed.

#include <QRectF>

class QPainter;
class QWidget;

namespace orvane::widgets {

// Draws the ring inside `area` with corners of `radius` when `view` has the keyboard focus.
void paintFocusRing(QPainter& painter, const QWidget& view, const QRectF& area, qreal radius = 5);
// Draws the ring inside `area` (a part of a view that holds the focus: a list's current row).
void paintFocusRing(QPainter& painter, const QRectF& area, qreal radius = 5);

} // namespace orvane::widgets
