#pragma once
// The geometry and choices behind an object's profile picture: the three zoom levels, the crop
// window around the object (square when the picture allows it), the measurement that matches a
// moment, the saved keyframe of a recorded event that can be used, and the decoding of a downloaded
// keyframe. Pure functions, no state, any thread.
//
// Geometry is in pixels of the full picture, origin top-left, y downwards.

#include "records/Keyframe.h"

#include <QByteArrayView>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::events {

// The zoom of the profile crop; the order of the cases is the order of the zoom buttons.
enum class ObjectZoom { x2, x4, x8 };

struct ObjectZooms {
    ObjectZooms() = delete;

    static const std::vector<ObjectZoom>& all();
    static std::string_view rawValue(ObjectZoom zoom);
    static std::optional<ObjectZoom> fromRawValue(std::string_view raw);
    // The side of the crop window in picture pixels: 128, 64 or 32.
    static double window(ObjectZoom zoom);
    static int windowPixels(ObjectZoom zoom) { return static_cast<int>(window(zoom)); }
    // "Contexto", "Detalhe", "Máximo".
    static std::string buttonLabel(ObjectZoom zoom);
};

struct SavedFrame {
    std::string name;
    int index = 0;
    friend bool operator==(const SavedFrame&, const SavedFrame&) = default;
};

struct ObjectProfile {
    ObjectProfile() = delete;

    // The crop window around `center`, pushed inside the picture and widened to whole pixels; nothing
    // for a centre outside the picture (its edges included), a picture without area, or anything not
    // finite. A picture smaller than the window in one direction is taken whole in that direction.
    static std::optional<QRect> cropRect(QPointF center, QSizeF imageSize, ObjectZoom zoom);
    // The crop around the centre of a measured box; nothing for a box without a finite, positive
    // width and height or with an infinite origin. A negative side counts by its size.
    static std::optional<QRect> cropRect(QRectF bbox, QSizeF imageSize, ObjectZoom zoom);

    // The index of the measurement time closest to `target` within `tolerance` (a billionth of a
    // second of slack for rounding), the lower index on a tie; nothing when none is close enough or
    // the inputs cannot be compared.
    static std::optional<int> selectObservationAt(const std::vector<double>& pts, double target,
                                                  double tolerance);

    // The saved keyframe that shows a measured moment: "edge", then "after", then "before", each by
    // the first keyframe of that name, matched to a measurement within 2 ms.
    static std::optional<SavedFrame> savedFrame(const std::vector<records::Keyframe>& keyframes,
                                                const std::vector<double>& observationPTS);

    // The picture in `bytes`, decoded once, now; nothing when the bytes are not a picture.
    static std::optional<QImage> decodeImage(QByteArrayView bytes);
};

} // namespace orvane::events
