/*
 * Paints the region editor's overlay from one set of inputs: storing new inputs schedules a
 * repaint, and the paint event hands them to a static routine that uses nothing else of the
 * widget. The layers go down in a fixed order: veil, regions in session order, then the polygon
 * being drawn with its rubber band, corner handles and crosshair. Positions arrive as fractions of
 * the picture and become view points before a path is built, while line widths, dash lengths and
 * handle radii stay in view units and do not grow with the picture.
 */
#include "regions/RegionDraftCanvas.h"

#include "presentation/Theme.h"
#include "widgets/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace orvane::regions {

using presentation::Theme;

namespace {

// With a picture at left 100 and 400 wide, x = 0.25 lands at 100 + 0.25 * 400 = 200.
QPointF toView(const QRectF& r, QPointF p) {
    return {r.left() + p.x() * r.width(), r.top() + p.y() * r.height()};
}

// `dashes` are lengths in view units, divided by the width below: {4, 3} at width 1.2 becomes
// about {3.33, 2.5}. A dashed pen therefore needs a width above 0.
QPen pen(const QColor& color, qreal width, Qt::PenJoinStyle join, const QVector<qreal>& dashes = {}) {
    QPen out(color, width);
    // Qt's default square cap would lengthen the dashes and eat into the gaps.
    out.setCapStyle(Qt::FlatCap);
    out.setJoinStyle(join);
    out.setMiterLimit(10);
    if (!dashes.isEmpty()) {
        // Qt measures dashes in pen widths.
        QVector<qreal> scaled;
        for (qreal d : dashes) {
            scaled.push_back(d / width);
        }
        out.setDashPattern(scaled);
    }
    return out;
}

QColor kindColor(const std::string& kind) {
    return kind == "sky" ? Theme::cyan() : Theme::textSecondary();
}

// The closed-region look at emphasis `a`.
void paintRegionLook(QPainter& painter, const QPainterPath& path, const std::string& kind, bool enabled,
                     qreal a) {
    // A sky region is a bare outline, dashed when disabled. Other kinds get a faint fill and are
    // dashed either way, so for them a disabled region differs just by the emphasis passed in.
    if (kind == "sky") {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(pen(Theme::withOpacity(Theme::cyan(), 0.85 * a), 1.2, Qt::RoundJoin,
                           enabled ? QVector<qreal>{} : QVector<qreal>{4, 3}));
        painter.drawPath(path);
        return;
    }
    painter.fillPath(path, Theme::withOpacity(Theme::textSecondary(), 0.05 * a));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen(Theme::withOpacity(Theme::textSecondary(), 0.75 * a), 1, Qt::RoundJoin, {5, 4}));
    painter.drawPath(path);
}

// Draws a dark disc first and the ring over it, so that a corner stays visible on bright picture
// content.
void handle(QPainter& painter, QPointF centre, qreal radius, const QColor& outline, qreal width,
            qreal fillOpacity) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(fillOpacity * 255)));
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen(outline, width, Qt::MiterJoin));
    painter.drawEllipse(centre, radius, radius);
}

} // namespace

RegionDraftCanvas::RegionDraftCanvas(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("regionCanvas"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
}

void RegionDraftCanvas::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    update();
}

void RegionDraftCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    draw(painter, inputs_);
}

void RegionDraftCanvas::draw(QPainter& painter, const Inputs& in) {
    const QRectF& r = in.imageRect;
    // Written as a negation so that a NaN width returns here too. It comes before save(), which
    // keeps save() and restore() paired.
    if (!(r.width() > 0)) {
        return;
    }
    painter.save();
    painter.fillRect(r, QColor(0, 0, 0, int(0.18 * 255)));

    if (in.session) {
        const app::RegionEditSession& session = *in.session;
        for (const app::EditablePolygon& polygon : session.polygons) {
            // Fewer than three corners enclose no area; such a polygon gets no handles either,
            // even when selected.
            if (polygon.vertices.size() < 3) {
                continue;
            }
            QPolygonF points;
            for (const QPointF& v : polygon.vertices) {
                points << toView(r, v);
            }
            QPainterPath path;
            path.addPolygon(points);
            path.closeSubpath();
            const bool selected = session.selectedPolygonID == polygon.id;
            const qreal e = polygon.enabled ? 1 : 0.5;
            // With no selection the regions keep full strength; once one is selected the others
            // fade to 0.45. A disabled, unselected region ends at 0.5 * 0.45 = 0.225.
            const qreal s = !session.selectedPolygonID || selected ? 1 : 0.45;
            paintRegionLook(painter, path, polygon.kind, polygon.enabled, e * s);
            const QColor color = kindColor(polygon.kind);
            if (!polygon.enabled) {
                // The label sits at the average of the corners, which for a concave shape can fall
                // outside it.
                QPointF mean;
                for (const QPointF& p : points) {
                    mean += p;
                }
                mean /= points.size();
                const QFont font = widgets::Typography::caption2();
                const QString text = QStringLiteral("desativada");
                const QFontMetricsF metrics(font);
                painter.setFont(font);
                painter.setPen(Theme::textTertiary());
                // drawText takes the baseline, so half of ascent minus descent is added to centre
                // the text vertically.
                painter.drawText(QPointF(mean.x() - metrics.horizontalAdvance(text) / 2,
                                         mean.y() + (metrics.ascent() - metrics.descent()) / 2),
                                 text);
            }
            if (selected) {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(pen(color, 2.2, Qt::RoundJoin));
                painter.drawPath(path);
                // Handles follow the outline so that they cover it. An absent selected index
                // equals no corner, so none is then marked as current.
                for (int i = 0; i < points.size(); ++i) {
                    const bool current = session.selectedVertexIndex == std::size_t(i);
                    handle(painter, points[i], current ? 6 : 4.5, current ? Theme::orange() : color,
                           current ? 2 : 1.5, 0.7);
                }
            }
        }
    }

    if (in.drawingNew) {
        const QColor c = kindColor(in.kind);
        QPolygonF draft;
        for (const QPointF& v : in.draft) {
            draft << toView(r, v);
        }
        // A single corner makes no line yet; it still gets its handle below.
        if (draft.size() >= 2) {
            QPainterPath path;
            path.addPolygon(draft);
            if (in.draftClosed) {
                path.closeSubpath();
                paintRegionLook(painter, path, in.kind, true, 1);
            }
            painter.setBrush(Qt::NoBrush);
            painter.setPen(
                pen(c, 1.6, Qt::RoundJoin, in.draftClosed ? QVector<qreal>{} : QVector<qreal>{6, 4}));
            painter.drawPath(path);
        }
        // The rubber band runs from the last corner to the pointer and ends once the draft is
        // closed.
        if (!in.draftClosed && !draft.isEmpty() && in.hover) {
            painter.setPen(pen(Theme::withOpacity(c, 0.6), 1, Qt::MiterJoin, {3, 3}));
            painter.drawLine(draft.back(), toView(r, *in.hover));
        }
        for (int i = 0; i < draft.size(); ++i) {
            handle(painter, draft[i], i == 0 ? 5 : 4, c, 1.5, 0.6);
        }
        // Needs no corner yet, so the crosshair also shows where the first one would go.
        if (in.hover && !in.draftClosed) {
            const QPointF h = toView(r, *in.hover);
            painter.setPen(QPen(QColor(255, 255, 255, int(0.7 * 255)), 1));
            painter.drawLine(QPointF(h.x() - 7, h.y()), QPointF(h.x() + 7, h.y()));
            painter.drawLine(QPointF(h.x(), h.y() - 7), QPointF(h.x(), h.y() + 7));
        }
    }
    painter.restore();
}

} // namespace orvane::regions
