#include "presentation/MarkPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QStaticText>
#include <algorithm>
#include <cmath>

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
    strokePath(painter, path, stroke);
}

namespace {

// Below this many device pixels across and down, a stroke has too few spans to go to the pool.
constexpr qreal wholeStrokeFrom = 24;
// Above this area in device pixels, clearing and laying over its own picture would cost more
// than the pool.
constexpr qreal wholeStrokeUpTo = 512.0 * 512.0;

// The rectangle in device pixels that a stroke of `path` in `stroke` may touch, with `transform`.
QRectF strokeReach(const QPainterPath& path, const QPen& stroke, const QTransform& transform) {
    qreal reach = std::max<qreal>(stroke.widthF(), 1) / 2;
    if (stroke.joinStyle() == Qt::MiterJoin || stroke.joinStyle() == Qt::SvgMiterJoin) {
        reach *= std::max<qreal>(stroke.miterLimit(), 1);
    } else if (stroke.capStyle() == Qt::SquareCap) {
        reach *= M_SQRT2;
    }
    const qreal scale = std::sqrt(std::abs(transform.determinant()));
    // One more pixel for the antialiased edge.
    const qreal margin = reach * std::max<qreal>(scale, 1) + 1;
    return transform.mapRect(path.controlPointRect()).adjusted(-margin, -margin, margin, margin);
}

} // namespace

void strokePath(QPainter& painter, const QPainterPath& path, const QPen& stroke) {
    const auto direct = [&] {
        painter.setPen(stroke);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    };
    // Laid over in one piece, a stroke blends as drawn directly only when each pixel is covered
    // once: a solid pen (dashes may overlap one another), opaque painting in the usual mode, on the
    // raster engine.
    const QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || path.isEmpty() ||
        stroke.style() != Qt::SolidLine || stroke.brush().style() != Qt::SolidPattern ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0 ||
        !painter.testRenderHint(QPainter::Antialiasing) || stroke.isCosmetic() || stroke.widthF() <= 0) {
        direct();
        return;
    }
    const QTransform device = painter.deviceTransform();
    const QRectF reach = strokeReach(path, stroke, device);
    if ((reach.width() < wholeStrokeFrom && reach.height() < wholeStrokeFrom) ||
        reach.width() * reach.height() > wholeStrokeUpTo) {
        direct();
        return;
    }
    // The painter's matrix is its world transform, then its view transform, then the device's own
    // (the widget's place in the window and the pixel ratio); the picture is laid over with a world
    // transform that leaves it at its place in device pixels, unscaled.
    bool invertible = false;
    const QTransform own = painter.combinedTransform();
    const QTransform toDevice = own.inverted(&invertible) * device;
    const QTransform fromDevice = invertible ? toDevice.inverted(&invertible) : QTransform();
    const QTransform view = invertible ? painter.worldTransform().inverted(&invertible) * own : QTransform();
    const QTransform fromView = invertible ? view.inverted(&invertible) : QTransform();
    if (!invertible) {
        direct();
        return;
    }
    const QRect pixels = reach.toAlignedRect();
    // One picture per thread, kept from stroke to stroke and grown to the largest stroke seen (at
    // most the area above): a stroke drawn with every frame then allocates nothing and keeps the
    // picture's paint engine. Only its top left corner, the stroke's size, is cleared and laid over;
    // the stroke does not reach beyond it.
    thread_local QImage picture;
    if (picture.width() < pixels.width() || picture.height() < pixels.height()) {
        picture = QImage(std::max(picture.width(), pixels.width()),
                         std::max(picture.height(), pixels.height()), QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull()) {
            direct();
            return;
        }
    }
    const QRect used(QPoint(0, 0), pixels.size());
    {
        QPainter on(&picture);
        on.setClipRect(used);
        // Each pixel is covered once: written, as it would have been blended over nothing.
        on.setCompositionMode(QPainter::CompositionMode_Source);
        on.fillRect(used, Qt::transparent);
        on.setRenderHints(painter.renderHints());
        on.setTransform(device * QTransform::fromTranslate(-pixels.x(), -pixels.y()));
        on.setPen(stroke);
        on.setBrush(Qt::NoBrush);
        on.drawPath(path);
    }
    painter.save();
    painter.setWorldTransform(QTransform::fromTranslate(pixels.x(), pixels.y()) * fromDevice * fromView);
    painter.drawImage(QPointF(0, 0), picture, QRectF(used));
    painter.restore();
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

LabelCache::LabelCache(int capacity)
    : texts_(std::max(1, capacity)) {}

void LabelCache::draw(QPainter& painter, QPointF anchor, const QString& text, const QFont& font,
                      const QColor& color) {
    // The labels of one paint share a font or two: its key and height are kept for the next label.
    if (!font_ || *font_ != font) {
        font_ = font;
        fontKey_ = font.key() + u'\n';
        lineHeight_ = QFontMetricsF(font).height();
    }
    const QString key = fontKey_ + text;
    QStaticText* laidOut = texts_.object(key);
    if (laidOut == nullptr) {
        laidOut = new QStaticText(text);
        laidOut->setTextFormat(Qt::PlainText);
        laidOut->setPerformanceHint(QStaticText::AggressiveCaching);
        laidOut->prepare(painter.transform(), font);
        texts_.insert(key, laidOut);
    }
    painter.setFont(font);
    painter.setPen(color);
    // `drawLabel`'s box is one line high, so its vertically centred line starts at its top.
    painter.drawStaticText(QPointF(anchor.x(), anchor.y() - lineHeight_ / 2), *laidOut);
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
