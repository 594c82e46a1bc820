#include "widgets/RoundedFill.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <cmath>

namespace orvane::widgets {

RoundedFill::RoundedFill(const QColor& fill, qreal radius, QWidget* parent)
    : QWidget(parent)
    , fill_(fill)
    , radius_(radius) {}

void RoundedFill::setOutline(const QColor& outline) {
    outline_ = outline;
    update();
}

void RoundedFill::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // A readout that changes in a bar asks for its few pixels only: where they lie wholly inside the
    // fill, away from the outline and the rounded corners, they are the fill's colour laid over, as
    // filling the whole shape would give them. (A point more on each side, so that at a fractional
    // pixel ratio no device pixel of the part asked for is left out; the painter keeps to the part.)
    const int edge = outline_.isValid() ? 1 : 0;
    const int corner = static_cast<int>(std::ceil(radius_)) + edge;
    const QRect asked = event->rect().adjusted(-1, -1, 1, 1);
    if (rect().adjusted(edge, corner, -edge, -corner).contains(asked) ||
        rect().adjusted(corner, edge, -corner, -edge).contains(asked)) {
        painter.fillRect(asked, fill_);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    if (outline_.isValid()) {
        // Half a pixel in, so the one-pixel line lies whole inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
        painter.fillPath(shape, fill_);
        painter.setPen(QPen(outline_, 1));
        painter.drawPath(shape);
        return;
    }
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(shape, fill_);
}

} // namespace orvane::widgets
