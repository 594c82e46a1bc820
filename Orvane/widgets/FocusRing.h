#pragma once
// The one mark of the keyboard focus, the same on every control and on the current row of a list or
// table: a two-pixel light ring with a dark line just inside it, so that it stands out on the dark
// panels as on the accent fill of a prominent button, and never looks like the thin accent outline
// that marks a default button or a chosen segment. The application's style draws it on Qt's own
// controls; the views that paint themselves draw it here while they have the focus.

#include <QRectF>

class QPainter;
class QWidget;

namespace orvane::widgets {

// Width of the mark's light ring, in pixels.
inline constexpr qreal focusRingWidth = 2;

// Draws the mark inside `area` with corners of `radius` when `view` has the keyboard focus.
void paintFocusRing(QPainter& painter, const QWidget& view, const QRectF& area, qreal radius = 5);
// Draws the mark inside `area` (a part of a view that holds the focus: a list's current row).
void paintFocusRing(QPainter& painter, const QRectF& area, qreal radius = 5);
// Draws the mark's part that falls in one cell of a table's current row: along its top and bottom
// edges, and down its outer edge where the cell `opensRow` or `closesRow`.
void paintFocusRowPart(QPainter& painter, const QRectF& cell, bool opensRow, bool closesRow);

} // namespace orvane::widgets
