/*
 * Maps a replayed track's measured positions into widget coordinates and paints the path, the
 * trail, then the ring with its label on top. draw and extent both put the given size into a copy
 * of the geometry and share ringRadius, ringLabel and labelFont, so a change to what draw paints
 * has to be matched in extent. The layer depends on that: setCanvas repaints just the area that
 * the old and the new canvas report.
 */
#include "playback/ReplayOverlayCanvas.h"

#include "presentation/MarkPainter.h"
#include "presentation/Theme.h"
#include "widgets/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <limits>

namespace orvane::playback {

using presentation::Theme;
namespace Marks = presentation::MarkPainter;

namespace {

std::vector<QPointF> mapped(const player::ReplayGeometry& g,
                            const std::vector<player::ReplayObservation>& observations) {
    std::vector<QPointF> points;
    points.reserve(observations.size());
    for (const player::ReplayObservation& o : observations) {
        points.push_back(g.point(o.x, o.y));
    }
    return points;
}

QFont labelFont() {
    return widgets::Typography::systemFont(12, QFont::Medium);
}

// Other marker kinds, and a marker without an observation, get neither ring nor label; callers
// rely on this before they dereference the observation.
bool drawsRing(const player::ReplayMarker& marker) {
    return (marker.kind == player::ReplayMarker::Case::measured ||
            marker.kind == player::ReplayMarker::Case::repeatedFrame) &&
           marker.observation.has_value();
}

} // namespace

double ReplayOverlayCanvas::ringRadius(const player::ReplayGeometry& g,
                                       const player::ReplayObservation& observation) const {
    // Half the longer side of the mapped box plus 8 of clearance: a side of 40 gives 28, while a
    // side of 10 gives 13 and is raised to 16, or to 26 when emphasized.
    const double r = std::max(g.length(observation.w), g.length(observation.h)) * 0.5 + 8;
    return std::max(r, emphasized ? 26.0 : 16.0);
}

std::string ReplayOverlayCanvas::ringLabel() const {
    if (!showMarker || !drawsRing(marker)) {
        return {};
    }
    return marker.kind == player::ReplayMarker::Case::repeatedFrame ? label + " (quadro repetido)" : label;
}

void ReplayOverlayCanvas::draw(QPainter& painter, QSizeF size) const {
    player::ReplayGeometry g = geometry;
    g.bounds = size;
    if (!g.canDraw()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    if (fullPath.size() > 1) {
        Marks::strokePolyline(painter, mapped(g, fullPath),
                              Marks::pen(Theme::withOpacity(Theme::textSecondary(), 0.35),
                                         {1, Qt::RoundCap, Qt::MiterJoin, {2, 4}}));
    }
    const QPen trailPen =
        Marks::pen(Theme::withOpacity(Theme::cyan(), 0.8), {1.6, Qt::RoundCap, Qt::RoundJoin, {}});
    // Each segment is its own line, so no stroke joins the end of one to the start of the next.
    for (const std::vector<player::ReplayObservation>& segment : trail) {
        Marks::strokePolyline(painter, mapped(g, segment), trailPen);
    }

    if (showMarker && drawsRing(marker)) {
        const player::ReplayObservation& obs = *marker.observation;
        const QPointF p = g.point(obs.x, obs.y);
        const double r = ringRadius(g, obs);
        const bool measured = marker.kind == player::ReplayMarker::Case::measured;
        const QColor color = measured ? Theme::cyan() : Theme::orange();
        // A measured position gets a solid ring, thicker when emphasized; a repeated frame gets a
        // thin dashed one at either setting.
        const Marks::Stroke stroke =
            measured ? Marks::Stroke{emphasized ? 2.6 : 1.8, Qt::RoundCap, Qt::MiterJoin, {}}
                     : Marks::Stroke{1.4, Qt::FlatCap, Qt::MiterJoin, {4, 4}};
        Marks::strokeCircle(painter, p, r, Marks::pen(color, stroke));
        Marks::drawLabel(painter, QPointF(p.x() + r + 10, p.y()), QString::fromStdString(ringLabel()),
                         labelFont(), color);
    }
    painter.restore();
}

QRectF ReplayOverlayCanvas::extent(QSizeF size) const {
    player::ReplayGeometry g = geometry;
    g.bounds = size;
    if (!g.canDraw()) {
        return {};
    }
    // The limits start inverted: the first point taken replaces all four, and if none is taken
    // left stays above right and the check below returns an empty rectangle.
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    const auto take = [&](double x0, double y0, double x1, double y1) {
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x1);
        bottom = std::max(bottom, y1);
    };
    const auto takePath = [&](const std::vector<player::ReplayObservation>& observations) {
        if (observations.size() > 1) {
            for (const QPointF& p : mapped(g, observations)) {
                take(p.x(), p.y(), p.x(), p.y());
            }
        }
    };
    takePath(fullPath);
    for (const std::vector<player::ReplayObservation>& segment : trail) {
        takePath(segment);
    }
    if (showMarker && drawsRing(marker)) {
        const QPointF p = g.point(marker.observation->x, marker.observation->y);
        const double r = ringRadius(g, *marker.observation);
        take(p.x() - r, p.y() - r, p.x() + r, p.y() + r);
        const QFontMetricsF metrics(labelFont());
        const double width = metrics.horizontalAdvance(QString::fromStdString(ringLabel())) + 2;
        // Starts at the anchor draw gives the label, 10 right of the ring. With the centre at 100,
        // r 16 and a text advance of 50, width is 52 and the box runs from 126 to 180.
        take(p.x() + r + 10, p.y() - metrics.height() / 2, p.x() + r + 12 + width,
             p.y() + metrics.height() / 2);
    }
    if (!(left <= right) || !(top <= bottom)) {
        return {};
    }
    // The widest line is 2.6 points; antialiasing reaches a point further.
    constexpr double room = 3;
    return QRectF(QPointF(left - room, top - room), QPointF(right + room, bottom + room))
        .intersected(QRectF(QPointF(0, 0), size));
}

ReplayOverlayLayer::ReplayOverlayLayer(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The picture beneath has to show through wherever no mark is painted.
    setAttribute(Qt::WA_NoSystemBackground);
}

void ReplayOverlayLayer::setCanvas(std::optional<ReplayOverlayCanvas> canvas) {
    if (canvas == canvas_) {
        return;
    }
    // Only where the marks were and where they are now: the picture under the rest is painted on
    // its own account.
    const QSizeF area(size());
    // Measured before canvas_ is replaced, since the old marks must be repainted too or they would
    // stay on screen. An empty extent adds nothing to the union.
    const QRectF before = canvas_ ? canvas_->extent(area) : QRectF();
    canvas_ = std::move(canvas);
    const QRectF after = canvas_ ? canvas_->extent(area) : QRectF();
    update(before.united(after).toAlignedRect());
}

void ReplayOverlayLayer::paintEvent(QPaintEvent*) {
    if (!canvas_) {
        return;
    }
    QPainter painter(this);
    canvas_->draw(painter, QSizeF(size()));
}

} // namespace orvane::playback
