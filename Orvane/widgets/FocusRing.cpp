#include "widgets/FocusRing.h"

#include "presentation/Theme.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

namespace orvane::widgets {

void paintFocusRing(QPainter& painter, const QWidget& view, const QRectF& area, qreal radius) {
    if (view.hasFocus()) {
        paintFocusRing(painter, area, radius);
    }
}

void paintFocusRing(QPainter& painter, const QRectF& area, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(presentation::Theme::withOpacity(presentation::Theme::cyan(), 0.8), 1.2));
    painter.drawRoundedRect(area.adjusted(0.6, 0.6, -0.6, -0.6), radius, radius);
    painter.restore();
}

} // namespace orvane::widgets
