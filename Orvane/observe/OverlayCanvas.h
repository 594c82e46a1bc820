#pragma once
// The detection overlay drawn over the live picture for one preview frame: catalogue stars, the
// scene's sky and ground regions, the detector's raw observations, and the tracks with their trails,
// circle markers and labels.
//
// A canvas is a value built for one paint and drawn in one pass onto a transparent surface; it keeps
// nothing between paints. The engine's overlay coordinates are mapped into the drawing area by the
// same aspect fit that places the picture (the overlay's `w` x `h`, else the picture's pixel size,
// scaled by the smaller ratio and centred), so marks fall on the picture's pixels.

#include "connection/PreviewFrame.h"
#include "presentation/MarkPainter.h"
#include "records/OverlayPayload.h"
#include "records/OverlayStars.h"
#include "records/SceneRegion.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace orvane::observe {

// Where the overlay's pixel space lies in a drawing area.
struct OverlayMapping {
    QRectF rect; // the picture rectangle R; empty when the area has no size
    double kx = 0;
    double ky = 0;

    QPointF pixel(double x, double y) const { return {rect.x() + kx * x, rect.y() + ky * y}; }
    QPointF normalized(double u, double v) const {
        return {rect.x() + u * rect.width(), rect.y() + v * rect.height()};
    }

    // Nothing when neither the payload nor the picture gives a positive width and height.
    static std::optional<OverlayMapping> of(const connection::PreviewFrame& frame, QSizeF area);
    // The aspect fit of a `width` x `height` space in `area` (zero when the area has no size).
    static QRectF fit(double width, double height, QSizeF area);
    // The point test of a rectangle: left and top edges inside, right and bottom edges outside.
    static bool inside(const QRectF& rect, QPointF point);
};

struct OverlayCanvas {
    const connection::PreviewFrame& frame;
    QSizeF bounds;
    bool showTrails = true;
    bool showContours = true;
    bool showRegions = true;
    bool showRawCandidates = false;
    std::optional<std::string> selectedTrackID;
    // Drawn when the frame's payload carries no region list.
    std::vector<records::SceneRegion> fallbackRegions;
    std::optional<records::OverlayStars> stars;
    // Where the labels' laid-out texts are kept between paints; without it each label is laid out
    // as it is drawn.
    presentation::MarkPainter::LabelCache* labels = nullptr;
    // Where `draw` tells the labels it drew (tracks' and stars' names), for the view to read them
    // to assistive technology; none: not told.
    QStringList* drawnLabels = nullptr;

    // Draws into an area of `size` whose top-left corner is the painter's origin. `regions`, when
    // given, draws the regions in their place (from a layer drawn once, `drawRegions`).
    using RegionsDrawer = std::function<void(QPainter& painter, const OverlayMapping& map)>;
    void draw(QPainter& painter, QSizeF size, const RegionsDrawer& regions = {}) const;

    // What the regions are drawn from: the same key draws the same regions.
    struct RegionsKey {
        bool shown = false;
        std::optional<std::vector<records::OverlayRegion>> payload;
        std::vector<records::SceneRegion> fallback;
        QRectF rect;
    };
    RegionsKey regionsKey(const OverlayMapping& map) const;
    // Whether `key` is this canvas's key with `map` (without copying the regions).
    bool drawsRegionsOf(const RegionsKey& key, const OverlayMapping& map) const;
    // The regions alone, as `draw` draws them (on an antialiased painter), and the rectangle their
    // marks cover.
    void drawRegions(QPainter& painter, const OverlayMapping& map) const;
    QRectF regionsBounds(const OverlayMapping& map) const;
    // Whether `draw` draws catalogue stars (under the regions).
    bool drawsStars() const;

private:
    void drawStars(QPainter& painter, const OverlayMapping& map) const;
    // Each region's kind, outline and strength, as drawn.
    void forEachRegion(const OverlayMapping& map,
                       const std::function<void(const std::optional<std::string>& kind,
                                                const QPainterPath& outline, double strength)>& each) const;
    void drawObservations(QPainter& painter, const OverlayMapping& map) const;
    void drawTracks(QPainter& painter, const OverlayMapping& map) const;
    void label(QPainter& painter, QPointF anchor, const QString& text, const QFont& font,
               const QColor& color) const;
};

} // namespace orvane::observe
