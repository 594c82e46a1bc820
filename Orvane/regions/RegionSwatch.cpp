/*
 * Paints a region's colour as a 12 by 12 rounded square with a pale fill and a full-strength
 * outline.
 */
#include "regions/RegionSwatch.h"

#include "presentation/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane::regions {

using presentation::Theme;

RegionSwatch::RegionSwatch(QWidget* parent)
    : QWidget(parent)
    , color_(Theme::textSecondary()) {
    setFixedSize(12, 12);
}

QColor RegionSwatch::kindColor(bool sky) {
    return sky ? Theme::cyan() : Theme::textSecondary();
}

void RegionSwatch::setColor(const QColor& color) {
    color_ = color;
    update();
}

void RegionSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    // Half a pixel inward on each side centres the 1-pixel outline on the pixel grid; on the bare
    // rectangle half of its width would be clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter.fillPath(shape, Theme::withOpacity(color_, 0.35));
    painter.setPen(QPen(color_, 1));
    painter.drawPath(shape);
}

} // namespace orvane::regions
