/*
 * Paints the marks that lie over a preview frame: star circles, scene regions, raw observations,
 * and tracks with their trails and labels. Each draw first derives one OverlayMapping from the
 * frame and the widget area, and the layers place their points through it, so they stay aligned
 * with the fitted picture. Without a usable size nothing is painted. Regions can instead be
 * painted by a caller's drawer; regionsKey and drawsRegionsOf let a caller tell whether regions
 * painted earlier still match the current state. One region walk serves both painting and bounds,
 * which keeps the two in agreement.
 */
#include "observe/OverlayCanvas.h"

#include "presentation/MarkPainter.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "widgets/Typography.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace orvane::observe {

using presentation::Theme;
using records::OverlayTrack;
using records::OverlayTrackClass;

namespace {

// Multiplies the opacities in drawRegions for regions taken from fallbackRegions: a dashed outline
// at 0.75 comes out at 0.75 * 0.45 = 0.3375.
constexpr double fallbackStrength = 0.45;

using PenStyle = presentation::MarkPainter::Stroke;
using presentation::MarkPainter::pen;
using presentation::MarkPainter::strokeCircle;
using presentation::MarkPainter::strokePath;

// False for a missing value, a NaN and an infinity; the presence test must come first because the
// second half dereferences.
bool finite(const std::optional<double>& value) {
    return value && std::isfinite(*value);
}

// The path through the readable points of `entries` (two numbers or more), mapped by `map`.
template <typename Map>
QPainterPath pathThrough(const std::vector<std::vector<double>>& entries, Map map, bool close) {
    QPainterPath path;
    // Tracks whether a point has been placed yet, not the entry index, so a short entry at the
    // front is skipped and the path still opens with a moveTo.
    bool first = true;
    for (const std::vector<double>& entry : entries) {
        if (entry.size() < 2) {
            continue;
        }
        const QPointF point = map(entry[0], entry[1]);
        if (first) {
            path.moveTo(point);
            first = false;
        } else {
            path.lineTo(point);
        }
    }
    // With no readable entry the path stays empty and there is nothing to close.
    if (close && !first) {
        path.closeSubpath();
    }
    return path;
}

struct ClassStyle {
    QColor color;
    qreal opacity;
    const char* suffix;
};

// The suffix is appended to the track's label in drawTracks, so it carries its own leading space.
// The return after the switch covers a value outside the enumerators.
ClassStyle styleOf(OverlayTrackClass kind) {
    switch (kind) {
    case OverlayTrackClass::measured:
        return {Theme::cyan(), 1.0, ""};
    case OverlayTrackClass::held:
        return {Theme::orange(), 0.5, " (previsto)"};
    case OverlayTrackClass::candidate:
        return {Theme::textSecondary(), 0.45, " (candidato)"};
    case OverlayTrackClass::sceneContext:
        return {Theme::textTertiary(), 0.35, " (cena)"};
    }
    return {Theme::cyan(), 1.0, ""};
}

} // namespace

QRectF OverlayMapping::fit(double width, double height, QSizeF area) {
    return presentation::MarkPainter::aspectFit(width, height, area);
}

bool OverlayMapping::inside(const QRectF& rect, QPointF point) {
    return presentation::MarkPainter::contains(rect, point);
}

// Width and height are resolved separately: the overlay's own value wins, and the sent picture
// size fills in whichever is missing. Marks are thus scaled by the coordinate space they were sent
// in. With neither source for the height there is no mapping; a width without a source stays 0 and
// is refused by the size check below.
std::optional<OverlayMapping> OverlayMapping::of(const connection::PreviewFrame& frame, QSizeF area) {
    const auto& overlay = frame.overlay;
    const bool picture = frame.image.has_value() && !frame.image->isNull();
    // The picture's own size: the shown picture may have been made at another.
    const QSize sent = frame.sentSize();
    double width = 0;
    if (overlay && overlay->w) {
        width = *overlay->w;
    } else if (picture) {
        width = sent.width();
    }
    double height = 0;
    if (overlay && overlay->h) {
        height = *overlay->h;
    } else if (picture) {
        height = sent.height();
    } else {
        return std::nullopt;
    }
    // Comparisons written so that a NaN size also draws nothing.
    if (!(width > 0) || !(height > 0)) {
        return std::nullopt;
    }
    OverlayMapping map;
    map.rect = fit(width, height, area);
    // Overlay units to widget units: a fitted rect 960 wide over an overlay width of 1920 gives kx
    // = 0.5. The size check above keeps both divisors positive.
    map.kx = map.rect.width() / width;
    map.ky = map.rect.height() / height;
    return map;
}

// Later layers cover earlier ones, so the tracks end up on top. The early return comes before
// save(), which keeps save and restore paired, and a caller's region drawer runs inside that pair,
// so painter state it changes does not outlast the call.
void OverlayCanvas::draw(QPainter& painter, QSizeF size, const RegionsDrawer& regions) const {
    const std::optional<OverlayMapping> map = OverlayMapping::of(frame, size);
    if (!map) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    drawStars(painter, *map);
    if (showRegions) {
        if (regions) {
            regions(painter, *map);
        } else {
            drawRegions(painter, *map);
        }
    }
    if (showRawCandidates) {
        drawObservations(painter, *map);
    }
    drawTracks(painter, *map);
    painter.restore();
}

// Also the guard for drawStars, which dereferences stars and its items without checking again.
bool OverlayCanvas::drawsStars() const {
    return stars && stars->status == "ok" && stars->items && !stars->items->empty();
}

void OverlayCanvas::drawStars(QPainter& painter, const OverlayMapping& map) const {
    if (!drawsStars()) {
        return;
    }
    const QColor color = Theme::withOpacity(Theme::cyan(), 0.6);
    const QPen stroke = pen(color, PenStyle{});
    // Grown by the circle's radius of 6, so a star centred just outside the picture still shows
    // the part of its circle that reaches in.
    const QRectF area = map.rect.adjusted(-6, -6, 6, 6);
    const QFont font = widgets::Typography::systemFont(10);
    for (const records::OverlayStar& star : *stars->items) {
        if (!finite(star.x) || !finite(star.y)) {
            continue;
        }
        const QPointF p = map.pixel(*star.x, *star.y);
        if (!OverlayMapping::inside(area, p)) {
            continue;
        }
        strokeCircle(painter, p, 6, stroke);
        // A star without mag, or with one above 1.5, keeps its circle but gets no name. The label
        // starts 9 to the right of the centre, 3 beyond the circle.
        if (star.name && !star.name->empty() && star.mag && *star.mag <= 1.5) {
            label(painter, QPointF(p.x() + 9, p.y()), QString::fromStdString(*star.name), font, color);
        }
    }
}

// Holds just what decides the regions' look: while they are hidden, only the flag and the rect;
// otherwise either the frame's regions or the fallback, never both.
OverlayCanvas::RegionsKey OverlayCanvas::regionsKey(const OverlayMapping& map) const {
    RegionsKey key;
    key.shown = showRegions;
    key.rect = map.rect;
    if (!showRegions) {
        return key;
    }
    if (frame.overlay && frame.overlay->regions) {
        key.payload = frame.overlay->regions;
    } else {
        key.fallback = fallbackRegions;
    }
    return key;
}

// Compares against the live state without building a second key, so it has to follow the same
// branches as regionsKey; an input added to one must be added to the other. A frame list that is
// present but empty does not match a key made from the fallback.
bool OverlayCanvas::drawsRegionsOf(const RegionsKey& key, const OverlayMapping& map) const {
    if (key.shown != showRegions || key.rect != map.rect) {
        return false;
    }
    if (!showRegions) {
        return true;
    }
    if (frame.overlay && frame.overlay->regions) {
        return key.payload && *key.payload == *frame.overlay->regions && key.fallback.empty();
    }
    return !key.payload && key.fallback == fallbackRegions;
}

void OverlayCanvas::forEachRegion(
    const OverlayMapping& map,
    const std::function<void(const std::optional<std::string>& kind, const QPainterPath& outline,
                             double strength)>& each) const {
    if (map.rect.width() <= 0 || map.rect.height() <= 0) {
        return;
    }
    auto one = [&](const std::optional<std::string>& kind,
                   const std::optional<std::vector<std::vector<double>>>& polygon, double strength) {
        // Counts entries before the unreadable ones are dropped by pathThrough.
        if (!polygon || polygon->size() < 3) {
            return;
        }
        // In overlay pixels as soon as one readable vertex lies beyond 1.5; else normalized.
        const bool pixels = std::any_of(polygon->begin(), polygon->end(), [](const std::vector<double>& v) {
            // One decision for the whole polygon: a vertex at (640, 360) makes all its vertices
            // pixels, while one at (1.02, 0.4), slightly past the edge, still counts as
            // normalized. The size test guards the indexing.
            return v.size() >= 2 && (v[0] > 1.5 || v[1] > 1.5);
        });
        each(kind,
             pathThrough(
                 *polygon,
                 [&](double x, double y) { return pixels ? map.pixel(x, y) : map.normalized(x, y); }, true),
             strength);
    };
    // Presence decides, not content: an empty list from the frame means no regions and does not
    // bring the fallback back.
    if (frame.overlay && frame.overlay->regions) {
        for (const records::OverlayRegion& region : *frame.overlay->regions) {
            one(region.kind, region.polygon, 1.0);
        }
        return;
    }
    for (const records::SceneRegion& region : fallbackRegions) {
        one(region.kind, region.polygon, fallbackStrength);
    }
}

void OverlayCanvas::drawRegions(QPainter& painter, const OverlayMapping& map) const {
    forEachRegion(map,
                  [&](const std::optional<std::string>& kind, const QPainterPath& outline, double strength) {
                      // A region without a kind compares unequal here and takes the filled, dashed
                      // style below.
                      if (kind == "sky") {
                          // drawPath also fills with the current brush, so it is cleared to leave
                          // only the outline.
                          painter.setBrush(Qt::NoBrush);
                          painter.setPen(pen(Theme::withOpacity(Theme::cyan(), 0.85 * strength),
                                             PenStyle{1.2, Qt::FlatCap, Qt::RoundJoin, {}}));
                          painter.drawPath(outline);
                          return;
                      }
                      QPainterPath filled = outline;
                      // The default odd-even rule would leave holes where an outline overlaps
                      // itself. The copy is needed because the outline arrives const.
                      filled.setFillRule(Qt::WindingFill);
                      painter.fillPath(filled, Theme::withOpacity(Theme::textSecondary(), 0.05 * strength));
                      painter.setBrush(Qt::NoBrush);
                      painter.setPen(pen(Theme::withOpacity(Theme::textSecondary(), 0.75 * strength),
                                         PenStyle{1, Qt::FlatCap, Qt::RoundJoin, {5, 4}}));
                      painter.drawPath(outline);
                  });
}

QRectF OverlayCanvas::regionsBounds(const OverlayMapping& map) const {
    QRectF bounds;
    forEachRegion(map, [&](const std::optional<std::string>&, const QPainterPath& outline, double) {
        // Uniting with the initial null rect yields the other rect, so the first region needs no
        // special case. With no regions the result stays null and is not padded.
        bounds = bounds.united(outline.boundingRect());
    });
    // Room for the outline's pen and its joins.
    return bounds.isNull() ? bounds : bounds.adjusted(-3, -3, 3, 3);
}

void OverlayCanvas::drawObservations(QPainter& painter, const OverlayMapping& map) const {
    if (!frame.overlay || !frame.overlay->observations) {
        return;
    }
    const QColor color = Theme::withOpacity(Theme::textTertiary(), 0.75);
    const QPen plain = pen(color, PenStyle{1, Qt::FlatCap, Qt::MiterJoin, {2, 2}});
    const QPen flagged = pen(color, PenStyle{1, Qt::FlatCap, Qt::MiterJoin, {5, 3}});
    for (const std::vector<double>& observation : *frame.overlay->observations) {
        if (observation.size() < 2) {
            continue;
        }
        const QPointF p = map.pixel(observation[0], observation[1]);
        if (!OverlayMapping::inside(map.rect, p)) {
            continue;
        }
        // The fifth number picks the longer dashes when it is 0.5 or more; observations with two
        // to four numbers use the short ones.
        strokeCircle(painter, p, 4, observation.size() >= 5 && observation[4] >= 0.5 ? flagged : plain);
    }
}

void OverlayCanvas::label(QPainter& painter, QPointF anchor, const QString& text, const QFont& font,
                          const QColor& color) const {
    // Recorded whichever route below does the drawing, so the list follows the order of the label
    // calls.
    if (drawnLabels != nullptr) {
        drawnLabels->append(text);
    }
    if (labels != nullptr) {
        labels->draw(painter, anchor, text, font, color);
    } else {
        presentation::MarkPainter::drawLabel(painter, anchor, text, font, color);
    }
}

void OverlayCanvas::drawTracks(QPainter& painter, const OverlayMapping& map) const {
    if (!frame.overlay || !frame.overlay->tracks || frame.overlay->tracks->empty()) {
        return;
    }
    const QFont measuredFont = widgets::Typography::systemFont(12, QFont::Medium);
    const QFont otherFont = widgets::Typography::systemFont(12);
    const QColor trailColor = Theme::withOpacity(Theme::cyan(), 0.75);
    for (const OverlayTrack& track : *frame.overlay->tracks) {
        const OverlayTrackClass kind = records::classifyOverlayTrack(track);
        const bool measured = kind == OverlayTrackClass::measured;
        // Runs before the selection is looked at, so a selected candidate or scene track is hidden
        // too while raw candidates are off.
        if (!showRawCandidates &&
            (kind == OverlayTrackClass::candidate || kind == OverlayTrackClass::sceneContext)) {
            continue;
        }
        const bool selected = selectedTrackID && *selectedTrackID == track.id;
        const ClassStyle style = styleOf(kind);
        const QColor color = Theme::withOpacity(style.color, style.opacity);

        // Drawn before the position check, so a measured track without a current position still
        // shows its trail.
        if (measured && showTrails && track.trail) {
            const QPainterPath trail = pathThrough(
                *track.trail, [&](double x, double y) { return map.pixel(x, y); }, false);
            // A single readable point gives one element, a bare moveTo with no line to stroke.
            if (trail.elementCount() >= 2) {
                strokePath(painter, trail,
                           pen(trailColor, PenStyle{selected ? 1.8 : 1.2, Qt::RoundCap, Qt::RoundJoin, {}}));
            }
        }

        if (!track.x || !track.y) {
            continue;
        }
        const QPointF centre = map.pixel(*track.x, *track.y);
        // Selection wins over everything with 26; a candidate stays at 11 even with contours
        // shown, where the other classes grow to 16.
        qreal radius = showContours ? 16 : 11;
        if (selected) {
            radius = 26;
        } else if (kind == OverlayTrackClass::candidate) {
            radius = 11;
        }
        const PenStyle marker = measured ? PenStyle{selected ? 1.8 : 1.4, Qt::RoundCap, Qt::MiterJoin, {}}
                                         : PenStyle{1, Qt::FlatCap, Qt::MiterJoin, {3, 3}};
        strokeCircle(painter, centre, radius, pen(color, marker));

        // Held, candidate and scene tracks keep their circle but are named only while selected.
        if (!measured && !selected) {
            continue;
        }
        // The id stands in for a missing label. A selected held track "T7" with polarity "escuro"
        // reads "T7 (previsto) • escuro", and its text starts 26 + 8 = 34 right of the centre.
        std::string text = track.label.value_or(track.id) + style.suffix;
        if (track.polarity == "escuro") {
            text += " \u2022 escuro";
        } else if (track.polarity == "misto") {
            text += " \u2022 claro/escuro";
        }
        label(painter, QPointF(centre.x() + radius + 8, centre.y()), QString::fromStdString(text),
              measured ? measuredFont : otherFont, color);
    }
}

} // namespace orvane::observe
