#pragma once
// The strokes that the live overlay and the event replay draw over a picture: pens in points with
// dash patterns, rings, polylines and labels anchored at their leading edge, and the aspect fit
// that places a picture (and so its pixel space) inside a drawing area.

#include <QCache>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStaticText>
#include <QString>
#include <optional>
#include <vector>

class QPainter;
class QPainterPath;
class QPen;

namespace orvane::presentation::MarkPainter {

struct Stroke {
    qreal width = 1;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    QList<qreal> dash; // lengths in points, on and off; empty: solid
};

// A pen of `color` with `stroke`'s width, caps, joins (miter limit 10) and dash (phase 0).
QPen pen(const QColor& color, const Stroke& stroke);

void strokeCircle(QPainter& painter, QPointF centre, qreal radius, const QPen& stroke);

// The open path through `points` in order; nothing is drawn for fewer than two points.
void strokePolyline(QPainter& painter, const std::vector<QPointF>& points, const QPen& stroke);

// Strokes `path` as QPainter::drawPath does, pixel for pixel. A long stroke in a solid pen is drawn
// into a picture of its own first and laid over in one piece: drawn directly, its many antialiased
// spans are handed by the raster engine to its thread pool, and the painting thread waits for them.
void strokePath(QPainter& painter, const QPainterPath& path, const QPen& stroke);

// Draws `text` on one line with the middle of its leading edge at `anchor`.
void drawLabel(QPainter& painter, QPointF anchor, const QString& text, const QFont& font,
               const QColor& color);

// Labels drawn as `drawLabel` draws them, on the same pixels, each text laid out once and kept for
// the next paints (the most recently drawn `capacity` texts): a label drawn again with every frame
// is not shaped again.
class LabelCache {
public:
    explicit LabelCache(int capacity = 64);
    void draw(QPainter& painter, QPointF anchor, const QString& text, const QFont& font, const QColor& color);
    int size() const { return int(texts_.size()); }

private:
    QCache<QString, QStaticText> texts_;
    std::optional<QFont> font_; // the font of the last label, its key and its line height
    QString fontKey_;
    qreal lineHeight_ = 0;
};

// The rectangle in which a `width` x `height` picture is drawn aspect-fitted and centred in `area`;
// the empty rectangle when any of the four sides is not above 0 (NaN included).
QRectF aspectFit(double width, double height, QSizeF area);

// Point test with the left and top edges inside and the right and bottom edges outside.
bool contains(const QRectF& rect, QPointF point);

} // namespace orvane::presentation::MarkPainter
