/*
 * Places a clip's picture inside a view and converts between measurement pixels, view coordinates
 * and a magnifier lens. Each result starts from `videoRect`, recomputed from the stored sizes on
 * each call, so nothing is cached and changed sizes count at once. `canDraw` is a separate gate:
 * `point` and `length` do not consult it, so the caller asks it first. The lens methods answer
 * nothing while the pointer is outside the picture.
 */
#include "player/ReplayGeometry.h"

#include "presentation/MarkPainter.h"

#include <algorithm>
#include <cmath>

namespace orvane::player {

namespace {

bool positive(double value) {
    return value > 0; // false for NaN too
}

// Containment with the minimum edges in and the maximum edges out; an empty rectangle holds nothing.
bool holds(const QRectF& rect, QPointF p) {
    return rect.width() > 0 && rect.height() > 0 && p.x() >= rect.left() && p.x() < rect.right() &&
           p.y() >= rect.top() && p.y() < rect.bottom();
}

} // namespace

QRectF videoRect(QSizeF video, QSizeF bounds) {
    // The same fit that places the live picture and its overlay.
    return presentation::MarkPainter::aspectFit(video.width(), video.height(), bounds);
}

bool proportionsAgree(QSizeF measurement, QSizeF video) {
    if (!positive(measurement.width()) || !positive(measurement.height()) || !positive(video.width()) ||
        !positive(video.height())) {
        return false;
    }
    const double m = measurement.width() / measurement.height();
    const double v = video.width() / video.height();
    // Divided by the larger ratio, so the order of the arguments does not matter: 100x100 against
    // 98x100 gives 0.02 / 1, which the 1e-12 keeps inside.
    return std::abs(m - v) / std::max(m, v) <= 0.02 + 1e-12;
}

bool ReplayGeometry::canDraw() const {
    if (!proportionsAgree(measurement, video)) {
        return false;
    }
    const QRectF rect = videoRect(video, bounds);
    return rect.width() > 0 && rect.height() > 0;
}

QPointF ReplayGeometry::point(double x, double y) const {
    if (!positive(measurement.width()) || !positive(measurement.height())) {
        return QPointF(0, 0);
    }
    const QRectF rect = videoRect(video, bounds);
    return QPointF(rect.left() + x / measurement.width() * rect.width(),
                   rect.top() + y / measurement.height() * rect.height());
}

// Scaled by the width alone, so a vertical length can be off by the small difference in
// proportions that `canDraw` tolerates.
double ReplayGeometry::length(double l) const {
    if (!positive(measurement.width())) {
        return 0;
    }
    return l / measurement.width() * videoRect(video, bounds).width();
}

bool ReviewZoomGeometry::pointerInPicture() const {
    return std::isfinite(pointer.x()) && std::isfinite(pointer.y()) &&
           holds(videoRect(video, bounds), pointer);
}

std::optional<QPointF> ReviewZoomGeometry::samplePoint() const {
    if (!pointerInPicture()) {
        return std::nullopt;
    }
    return pointer;
}

double ReviewZoomGeometry::diameter() const {
    const QRectF rect = videoRect(video, bounds);
    const double d = std::min(rect.height(), std::min(rect.width(), preferredDiameter));
    return d >= 0 ? d : 0; // NaN fails the comparison
}

std::optional<QPointF> ReviewZoomGeometry::lensCenter() const {
    const double d = diameter();
    if (!pointerInPicture() || !(d > 0)) {
        return std::nullopt;
    }
    const QRectF rect = videoRect(video, bounds);
    const double r = d * 0.5;
    auto clamp = [](double value, double lo, double hi, double mid) {
        // When the lens is as wide as the picture, both limits meet at its middle and rounding can
        // put them in the wrong order.
        if (lo > hi) {
            return mid;
        }
        return std::min(std::max(value, lo), hi);
    };
    return QPointF(clamp(pointer.x(), rect.left() + r, rect.right() - r, rect.center().x()),
                   clamp(pointer.y(), rect.top() + r, rect.bottom() - r, rect.center().y()));
}

std::optional<QRectF> ReviewZoomGeometry::magnifiedPlayerFrame() const {
    const double d = diameter();
    if (!pointerInPicture() || !(d > 0) || !(scale > 1)) {
        return std::nullopt;
    }
    // Chosen so that the point under the pointer lands in the middle of the lens, even where
    // `lensCenter` was held back by an edge. With a diameter of 176, scale 3 and pointer x 100,
    // the left edge is 88 - 300 = -212, and -212 + 100 * 3 = 88.
    return QRectF(d * 0.5 - pointer.x() * scale, d * 0.5 - pointer.y() * scale, bounds.width() * scale,
                  bounds.height() * scale);
}

} // namespace orvane::player
