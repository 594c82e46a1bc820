#include "widgets/RoundedFill.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane::widgets {

RoundedFill::RoundedFill(const QColor& fill, qreal radius, QWidget* parent)
    : QWidget(parent)
    , fill_(fill)
    , radius_(radius) {}

void RoundedFill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(shape, fill_);
}

} // namespace orvane::widgets
