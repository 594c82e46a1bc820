/*
 * Maps measured positions between pictures of different sizes. A caller first gets the size of the
 * measurement frame, then passes it to one of the two centre functions, which scale the position
 * only if the aspect ratios agree. An empty result means that there is no place to crop.
 */
#include "review/ProfileGeometry.h"

#include "events/ObjectProfile.h"

#include <QRectF>
#include <algorithm>
#include <cmath>

namespace orvane::review {

std::optional<QSizeF> ProfileGeometry::measurementSize(const records::Event& event,
                                                       const records::ReplayMetadata* replay,
                                                       const std::optional<records::Scene>& scene) {
    if (replay && replay->measurementFrame) {
        const records::ReplayMeasurementFrame& frame = *replay->measurementFrame;
        if (frame.width && frame.height && *frame.width > 0 && *frame.height > 0) {
            return QSizeF(*frame.width, *frame.height);
        }
    }
    if (scene && scene->calibration) {
        const records::Calibration& calibration = *scene->calibration;
        if (calibration.version && event.calibrationVersion &&
            *calibration.version == *event.calibrationVersion && calibration.imageWidth &&
            calibration.imageHeight && *calibration.imageWidth > 0 && *calibration.imageHeight > 0) {
            return QSizeF(static_cast<double>(*calibration.imageWidth),
                          static_cast<double>(*calibration.imageHeight));
        }
    }
    return std::nullopt;
}

bool ProfileGeometry::aspectsAgree(QSizeF a, QSizeF b) {
    // Written as a negated test so that a NaN side, which fails every comparison, is refused as
    // well.
    if (!(a.width() > 0 && a.height() > 0 && b.width() > 0 && b.height() > 0)) {
        return false;
    }
    const double ra = a.width() / a.height();
    const double rb = b.width() / b.height();
    // 1920x1080 and 640x360 both give 1.778 and agree; 640x480 gives 1.333, a difference of 0.444
    // / 1.778 = 0.25, and is refused.
    return std::abs(ra - rb) / std::max(ra, rb) <= 0.02;
}

std::optional<QPointF> ProfileGeometry::keyframeCentre(double x, double y, double w, double h, QSize image,
                                                       std::optional<QSizeF> measurement) {
    const QSizeF pixels(image.width(), image.height());
    const QSizeF frame = measurement.value_or(pixels);
    // Without a measurement both sizes are the image's own and the scale is 1. An image with an
    // empty side is refused here too, before it can reach the divisions.
    if (!aspectsAgree(frame, pixels)) {
        return std::nullopt;
    }
    const double sx = pixels.width() / frame.width();
    const double sy = pixels.height() / frame.height();
    const double cx = x * sx;
    const double cy = y * sy;
    const double bw = w * sx;
    const double bh = h * sy;
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(bw) || !std::isfinite(bh)) {
        return std::nullopt;
    }
    // x and y are the centre of the box, while QRectF takes its top left corner.
    const QRectF box(cx - bw / 2, cy - bh / 2, bw, bh);
    if (!events::ObjectProfile::cropRect(box, pixels, events::ObjectZoom::x4)) {
        return std::nullopt;
    }
    return QPointF(cx, cy);
}

std::optional<QPointF> ProfileGeometry::frameCentre(double x, double y, std::optional<QSizeF> measurement,
                                                    std::optional<QSize> videoSize, QSize frame) {
    if (!measurement || !videoSize) {
        return std::nullopt;
    }
    if (!aspectsAgree(*measurement, QSizeF(videoSize->width(), videoSize->height()))) {
        return std::nullopt;
    }
    // With a 1920x1080 measurement and a 960x540 frame, (400, 200) becomes (200, 100).
    return QPointF(x * frame.width() / measurement->width(), y * frame.height() / measurement->height());
}

double ProfileGeometry::replayTolerance(double fps) {
    // At 25 fps this is 0.6 / 25 = 0.024 s, the same as the fallback for an unknown rate.
    return fps > 0 ? 0.6 / fps : 0.024;
}

} // namespace orvane::review
