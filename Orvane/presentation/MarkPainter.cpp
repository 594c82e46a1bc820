#include "presentation/MarkPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>

namespace orvane::presentation::MarkPainter {

QPen pen(const QColor& color, const Stroke& stroke) {
    QPen out(color, stroke.width, Qt::SolidLine, stroke.cap, stroke.join);
    out.setMiterLimit(10);
    if (!stroke.dash.isEmpty() && stroke.width > 0) {
        // Qt measures dashes in pen widths.
        QList<qreal> pattern;
        for (const qreal length : stroke.dash) {
            pattern.append(length / stroke.width);
        }
        out.setDashPattern(pattern);
        out.setDashOffset(0);
    }
    return out;
}

void strokeCircle(QPainter& painter, QPointF centre, qreal radius, const QPen& stroke) {
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
}

void strokePolyline(QPainter& painter, const std::vector<QPointF>& points, const QPen& stroke) {
    if (points.size() < 2) {
        return;
    }
    QPainterPath path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i]);
    }
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void drawLabel(QPainter& painter, QPointF anchor, const QString& text, const QFont& font,
               const QColor& color) {
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF metrics(font);
    const QRectF box(anchor.x(), anchor.y() - metrics.height() / 2, metrics.horizontalAdvance(text) + 2,
                     metrics.height());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

QRectF aspectFit(double width, double height, QSizeF area) {
    if (!(area.width() > 0) || !(area.height() > 0) || !(width > 0) || !(height > 0)) {
        return {};
    }
    const double s = std::min(area.width() / width, area.height() / height);
    return {(area.width() - width * s) / 2, (area.height() - height * s) / 2, width * s, height * s};
}

bool contains(const QRectF& rect, QPointF point) {
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}

} // namespace orvane::presentation::MarkPainter
