#include "widgets/RoundedFill.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace orvane::widgets {

RoundedFill::RoundedFill(const QColor& fill, qreal radius, QWidget* parent)
    : QWidget(parent)
    , fill_(fill)
    , radius_(radius) {}

void RoundedFill::setOutline(const QColor& outline) {
    outline_ = outline;
    update();
}

void RoundedFill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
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
