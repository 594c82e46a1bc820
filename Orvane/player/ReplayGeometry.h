#pragma once
// Where things go over the clip's picture. The video is drawn aspect-fitted and centred in the view;
// `ReplayGeometry` maps measurement pixels onto it (origin top-left, y downwards, no flipping) and
// allows drawing only when the measured image and the video agree in proportions within 2 %.
// `ReviewZoomGeometry` places the magnifier lens that follows the pointer inside the picture and the
// enlarged copy of the view inside the lens.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace orvane::player {

// The rectangle in which a video of size `video` is drawn, aspect-fitted and centred in `bounds`;
// the zero rectangle when any of the four sides is not above 0.
QRectF videoRect(QSizeF video, QSizeF bounds);

// The measured image and the video agree in proportions: all sides above 0 and the aspect ratios
// within 2 % of the larger one (exactly 2 % still agrees, despite rounding in the division).
bool proportionsAgree(QSizeF measurement, QSizeF video);

struct ReplayGeometry {
    QSizeF measurement;
    QSizeF video;
    QSizeF bounds;

    bool canDraw() const;
    QPointF point(double x, double y) const;
    double length(double l) const;
    bool operator==(const ReplayGeometry&) const = default;
};

struct ReviewZoomGeometry {
    QSizeF bounds;
    QSizeF video;
    QPointF pointer;
    double preferredDiameter = 176;
    double scale = 3;

    std::optional<QPointF> samplePoint() const;
    double diameter() const;
    std::optional<QPointF> lensCenter() const;
    std::optional<QRectF> magnifiedPlayerFrame() const;
    bool operator==(const ReviewZoomGeometry&) const = default;

private:
    bool pointerInPicture() const;
};

} // namespace orvane::player
