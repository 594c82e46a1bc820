/*
 * Paints a camera frame with the existing zones over it and the outline being drawn on top, and
 * reports clicks. setInputs() replaces all three inputs at once and asks for a repaint. Zones and
 * points are held as fractions of the picture, and painting maps them through one rectangle, so
 * they stay aligned with the frame. The canvas does not add points itself: a click goes to
 * `onClick`, and new points arrive through setInputs().
 */
#include "memory/ZoneCanvas.h"

#include "memory/ZoneEditorRules.h"
#include "presentation/Theme.h"
#include "widgets/Typography.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>

namespace orvane::memory {

ZoneCanvas::ZoneCanvas(QWidget* parent)
    : QWidget(parent) {
    setObjectName("zoneCanvas");
    setFixedSize(areaWidth, areaHeight);
    setCursor(Qt::CrossCursor);
    adopt(this);
}

QString ZoneCanvas::accessibleDescription() const {
    QStringList said;
    if (!frame_) {
        said.append(QStringLiteral("Sem quadro disponível"));
    }
    // Counts with the same test that paintEvent() uses to skip zones, so the number spoken matches
    // the outlines on screen.
    const auto drawn = std::count_if(zones_.begin(), zones_.end(), records::isZoneDrawn);
    if (drawn > 0) {
        said.append(drawn == 1 ? QStringLiteral("1 zona") : QStringLiteral("%1 zonas").arg(drawn));
    }
    if (!points_.empty()) {
        said.append(points_.size() == 1 ? QStringLiteral("1 ponto desenhado")
                                        : QStringLiteral("%1 pontos desenhados").arg(points_.size()));
    }
    // Parts with nothing to tell are left out: no frame, two zones and one point give "Sem quadro
    // disponível, 2 zonas, 1 ponto desenhado".
    return said.join(QStringLiteral(", "));
}

QColor ZoneCanvas::systemOrange() {
    return QColor(255, 159, 10);
}

QColor ZoneCanvas::systemCyan() {
    return QColor(100, 210, 255);
}

void ZoneCanvas::setInputs(std::optional<QImage> frame, std::vector<records::Pattern> zones,
                           std::vector<QPointF> points) {
    frame_ = std::move(frame);
    zones_ = std::move(zones);
    points_ = std::move(points);
    // The description is computed from the three fields, so they are replaced before the change is
    // announced.
    nameChanged(this);
    update();
}

QRectF ZoneCanvas::pictureRect() const {
    // Without a frame there is no image size to fit, yet a rectangle is still needed, because
    // zones and points are drawn even then.
    return ZoneEditorRules::imageRect(QSizeF(size()),
                                      frame_ ? std::optional<QSize>(frame_->size()) : std::nullopt);
}

void ZoneCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    // Set before the first fill, so every layer is cut to the rounded corners.
    painter.setClipPath(clip);
    painter.fillRect(rect(), Qt::black);

    const QRectF picture = pictureRect();
    if (frame_) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(picture, *frame_);
    } else {
        painter.setPen(presentation::Theme::textSecondary());
        painter.setFont(widgets::Typography::body());
        painter.drawText(QRectF(rect()).adjusted(16, 16, -16, -16), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Sem quadro disponível"));
    }

    const QColor orange = systemOrange();
    for (const records::Pattern& zone : zones_) {
        if (!records::isZoneDrawn(zone)) {
            continue;
        }
        std::vector<QPointF> vertices;
        for (const records::PolygonPoint& point : records::zoneOutline(zone)) {
            vertices.emplace_back(point.x, point.y);
        }
        QPainterPath outline = ZoneEditorRules::polygon(vertices, picture);
        // With Qt's default odd-even rule, the middle of a star-shaped outline that crosses itself
        // would stay unfilled.
        outline.setFillRule(Qt::WindingFill);
        QColor fill = orange;
        fill.setAlphaF(0.08f);
        painter.fillPath(outline, fill);
        QColor stroke = orange;
        stroke.setAlphaF(0.65f);
        painter.strokePath(outline, QPen(stroke, 1));
    }

    const QColor cyan = systemCyan();
    const QPainterPath drawing = ZoneEditorRules::polygon(points_, picture);
    QColor fill = cyan;
    fill.setAlphaF(0.12f);
    painter.fillPath(drawing, fill);
    painter.strokePath(drawing, QPen(cyan, 2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(cyan);
    for (const QPointF& point : points_) {
        // For a picture starting at 20 and 400 wide, x = 0.5 lands at 220. The dots are drawn one
        // by one, so a single point is visible before it forms an outline.
        const QPointF centre(picture.left() + point.x() * picture.width(),
                             picture.top() + point.y() * picture.height());
        painter.drawEllipse(centre, 3, 3);
    }
}

void ZoneCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onClick) {
        // The position is in widget coordinates, not picture fractions, and clicks outside the
        // picture are passed on too. The handler has to deal with both.
        onClick(event->position());
    }
}

} // namespace orvane::memory
