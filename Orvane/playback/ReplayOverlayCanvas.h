#pragma once
// The marks of the replayed track over the clip's picture: the whole measured path as a faint
// dotted line, the recent trail, and a ring around the measured position with the track's label.
// The canvas draws only what it is given; positions are measurement pixels mapped through
// `ReplayGeometry`, and nothing at all is drawn when the geometry cannot draw.
//
// `ReplayOverlayLayer` is the transparent widget laid over the picture that paints a canvas; it
// lets every click through to the picture beneath.

#include "player/ReplayGeometry.h"
#include "player/TrackReplay.h"

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace orvane::playback {

struct ReplayOverlayCanvas {
    player::ReplayGeometry geometry;
    player::ReplayMarker marker;
    std::string label;
    std::vector<std::vector<player::ReplayObservation>> trail;
    std::vector<player::ReplayObservation> fullPath;
    bool showMarker = true;
    bool emphasized = false;

    // The ring's radius for the marker's box in `g` (the minimum when the box is small).
    double ringRadius(const player::ReplayGeometry& g, const player::ReplayObservation& observation) const;
    // The label drawn beside the ring; empty when no ring is drawn.
    std::string ringLabel() const;

    // Draws into an area of `size` whose top-left corner is the painter's origin.
    void draw(QPainter& painter, QSizeF size) const;
    // The part of that area `draw` paints into (with room for the width of its lines); empty when
    // it paints nothing.
    QRectF extent(QSizeF size) const;

    bool operator==(const ReplayOverlayCanvas&) const = default;
};

class ReplayOverlayLayer final : public QWidget {
    Q_OBJECT
public:
    explicit ReplayOverlayLayer(QWidget* parent = nullptr);

    void setCanvas(std::optional<ReplayOverlayCanvas> canvas);
    const std::optional<ReplayOverlayCanvas>& canvas() const { return canvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<ReplayOverlayCanvas> canvas_;
};

} // namespace orvane::playback
