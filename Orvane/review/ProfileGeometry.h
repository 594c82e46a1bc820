#pragma once
// Where a measured object lies in a picture shown on its profile card: the size of the image the
// engine measured in, and the mapping of a measured box into a saved keyframe or a decoded video
// frame of another size. A picture whose shape differs from the measurement frame by more than 2 %
// is refused rather than cropped at the wrong place. Pure functions.

#include "records/Event.h"
#include "records/ReplayMetadata.h"
#include "records/Scene.h"

#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <optional>

namespace orvane::review {

struct ProfileGeometry {
    ProfileGeometry() = delete;

    // The replay data's measurement frame when both sides are positive, else the size of the
    // scene's calibration of the event's calibration version; none otherwise.
    static std::optional<QSizeF> measurementSize(const records::Event& event,
                                                 const records::ReplayMetadata* replay,
                                                 const std::optional<records::Scene>& scene);

    // |a − b| / max(a, b) ≤ 0.02 for the two aspect ratios; false for any side not positive.
    static bool aspectsAgree(QSizeF a, QSizeF b);

    // The centre of the box (x, y, w, h in measurement pixels) in a keyframe of `image` pixels:
    // scaled from `measurement` (the keyframe's own size when none), refused when the aspects
    // differ, a scaled value is not finite or the centre falls outside the image.
    static std::optional<QPointF> keyframeCentre(double x, double y, double w, double h, QSize image,
                                                 std::optional<QSizeF> measurement);

    // The centre of a replayed position in a decoded frame of `frame` pixels: the aspect test is
    // made between the measurement frame and the video's display size, the scale uses the frame.
    static std::optional<QPointF> frameCentre(double x, double y, std::optional<QSizeF> measurement,
                                              std::optional<QSize> videoSize, QSize frame);

    // How far a measurement may lie from the frame on screen: 0.6 frame, else 0.024 s.
    static double replayTolerance(double fps);
};

} // namespace orvane::review
