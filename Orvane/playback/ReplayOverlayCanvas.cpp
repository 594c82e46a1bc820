#include "playback/ReplayOverlayCanvas.h"

#include "presentation/MarkPainter.h"
#include "presentation/Theme.h"
#include "widgets/Typography.h"

#include <QPainter>
#include <algorithm>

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

bool drawsRing(const player::ReplayMarker& marker) {
    return (marker.kind == player::ReplayMarker::Case::measured ||
            marker.kind == player::ReplayMarker::Case::repeatedFrame) &&
           marker.observation.has_value();
}

} // namespace

double ReplayOverlayCanvas::ringRadius(const player::ReplayGeometry& g,
                                       const player::ReplayObservation& observation) const {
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
    for (const std::vector<player::ReplayObservation>& segment : trail) {
        Marks::strokePolyline(painter, mapped(g, segment), trailPen);
    }

    if (showMarker && drawsRing(marker)) {
        const player::ReplayObservation& obs = *marker.observation;
        const QPointF p = g.point(obs.x, obs.y);
        const double r = ringRadius(g, obs);
        const bool measured = marker.kind == player::ReplayMarker::Case::measured;
        const QColor color = measured ? Theme::cyan() : Theme::orange();
        const Marks::Stroke stroke =
            measured ? Marks::Stroke{emphasized ? 2.6 : 1.8, Qt::RoundCap, Qt::MiterJoin, {}}
                     : Marks::Stroke{1.4, Qt::FlatCap, Qt::MiterJoin, {4, 4}};
        Marks::strokeCircle(painter, p, r, Marks::pen(color, stroke));
        Marks::drawLabel(painter, QPointF(p.x() + r + 10, p.y()), QString::fromStdString(ringLabel()),
                         widgets::Typography::systemFont(12, QFont::Medium), color);
    }
    painter.restore();
}

ReplayOverlayLayer::ReplayOverlayLayer(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ReplayOverlayLayer::setCanvas(std::optional<ReplayOverlayCanvas> canvas) {
    if (canvas == canvas_) {
        return;
    }
    canvas_ = std::move(canvas);
    update();
}

void ReplayOverlayLayer::paintEvent(QPaintEvent*) {
    if (!canvas_) {
        return;
    }
    QPainter painter(this);
    canvas_->draw(painter, QSizeF(size()));
}

} // namespace orvane::playback
