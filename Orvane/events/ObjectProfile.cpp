/*
 * Turns a zoom level and an object's centre or box into the pixel rectangle to cut from an image,
 * picks the saved key frame to show with its matching observation, and decodes image bytes. The
 * box form of cropRect() reduces the box to its centre and hands over to the point form, which
 * does the clamping; savedFrame() leaves the search for the nearest time to selectObservationAt().
 * Input they cannot use gives an empty optional.
 */
#include "events/ObjectProfile.h"

#include "platform/JpegDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <array>
#include <cmath>

namespace orvane::events {

const std::vector<ObjectZoom>& ObjectZooms::all() {
    static const std::vector<ObjectZoom> zooms{ObjectZoom::x2, ObjectZoom::x4, ObjectZoom::x8};
    return zooms;
}

std::string_view ObjectZooms::rawValue(ObjectZoom zoom) {
    switch (zoom) {
    case ObjectZoom::x2:
        return "x2";
    case ObjectZoom::x4:
        return "x4";
    case ObjectZoom::x8:
        return "x8";
    }
    // Reached only by a value outside the enumerators; window() and buttonLabel() fall back to
    // their x4 answer as well.
    return "x4";
}

std::optional<ObjectZoom> ObjectZooms::fromRawValue(std::string_view raw) {
    for (ObjectZoom zoom : all()) {
        if (rawValue(zoom) == raw) {
            return zoom;
        }
    }
    return std::nullopt;
}

double ObjectZooms::window(ObjectZoom zoom) {
    switch (zoom) {
    case ObjectZoom::x2:
        return 128;
    case ObjectZoom::x4:
        return 64;
    case ObjectZoom::x8:
        return 32;
    }
    return 64;
}

std::string ObjectZooms::buttonLabel(ObjectZoom zoom) {
    switch (zoom) {
    case ObjectZoom::x2:
        return "Contexto";
    case ObjectZoom::x4:
        return "Detalhe";
    case ObjectZoom::x8:
        return "Máximo";
    }
    return "Detalhe";
}

std::optional<QRect> ObjectProfile::cropRect(QPointF center, QSizeF imageSize, ObjectZoom zoom) {
    const double cx = center.x();
    const double cy = center.y();
    const double W = imageSize.width();
    const double H = imageSize.height();
    // NaN fails every comparison below.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !(W > 0) || !(H > 0) || !std::isfinite(W) || !(cx >= 0) ||
        !std::isfinite(H) || !(cy >= 0) || !(cx <= W) || !(cy <= H)) {
        return std::nullopt;
    }
    const double w = ObjectZooms::window(zoom);
    const double cw = W < w ? W : w;
    const double ch = H < w ? H : w;
    double x0 = cx - cw * 0.5;
    if (x0 <= 0) {
        x0 = 0;
    }
    // Near an edge the window is shifted, not cut: with W 640, a window of 64 and cx 630, x0 goes
    // from 598 to 576, and the crop still spans 64 pixels.
    if (W - cw < x0) {
        x0 = W - cw;
    }
    double y0 = cy - ch * 0.5;
    if (y0 <= 0) {
        y0 = 0;
    }
    if (H - ch < y0) {
        y0 = H - ch;
    }
    if (!std::isfinite(x0) || !std::isfinite(y0)) {
        return std::nullopt;
    }
    // Rounding outwards keeps the whole window, so the result can be a pixel larger: x0 68.5 with
    // a window of 64 gives 68 to 133, 65 wide.
    const double left = std::floor(x0);
    const double top = std::floor(y0);
    const double right = std::ceil(x0 + cw);
    const double bottom = std::ceil(y0 + ch);
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top));
}

std::optional<QRect> ObjectProfile::cropRect(QRectF bbox, QSizeF imageSize, ObjectZoom zoom) {
    // A NaN position passes this test and is turned away by the finite check in the point form.
    if (std::isinf(bbox.x()) || std::isinf(bbox.y())) {
        return std::nullopt;
    }
    const double width = std::abs(bbox.width());
    const double height = std::abs(bbox.height());
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) {
        return std::nullopt;
    }
    // A box may have negative sides: x 50 with width -20 runs from 30 to 50, so its centre is 40.
    const double minX = std::min(bbox.x(), bbox.x() + bbox.width());
    const double minY = std::min(bbox.y(), bbox.y() + bbox.height());
    return cropRect(QPointF(minX + width / 2, minY + height / 2), imageSize, zoom);
}

std::optional<int> ObjectProfile::selectObservationAt(const std::vector<double>& pts, double target,
                                                      double tolerance) {
    if (!std::isfinite(target) || !std::isfinite(tolerance) || tolerance < 0 || pts.empty()) {
        return std::nullopt;
    }
    // The slack keeps rounding from turning away a distance that equals the tolerance.
    const double allowed = tolerance + 1e-9;
    std::optional<int> best;
    double bestDistance = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (!std::isfinite(pts[i])) {
            continue;
        }
        const double distance = std::abs(pts[i] - target);
        // The strict comparison keeps the earliest index on a tie.
        if (distance <= allowed && (!best || distance < bestDistance)) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<SavedFrame> ObjectProfile::savedFrame(const std::vector<records::Keyframe>& keyframes,
                                                    const std::vector<double>& observationPTS) {
    static constexpr std::array<std::string_view, 3> order{"edge", "after", "before"};
    for (std::string_view name : order) {
        const records::Keyframe* first = nullptr;
        for (const records::Keyframe& keyframe : keyframes) {
            if (keyframe.name && *keyframe.name == name) {
                first = &keyframe;
                break;
            }
        }
        // Only the first key frame of each name is tried; when it has no time, or no observation
        // lies within 0.002 of it, the next name gets its turn.
        if (!first || !first->mediaPtsS) {
            continue;
        }
        if (std::optional<int> index = selectObservationAt(observationPTS, *first->mediaPtsS, 0.002)) {
            return SavedFrame{std::string(name), *index};
        }
    }
    return std::nullopt;
}

std::optional<QImage> ObjectProfile::decodeImage(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    // Bytes taken for JPEG are left to this decoder alone: a failure is not retried with Qt's
    // reader.
    if (platform::JpegDecoder::looksLikeJpeg(bytes)) {
        platform::JpegDecoder decoder;
        return decoder.decode(bytes);
    }
    QByteArray copy = bytes.toByteArray();
    QBuffer buffer(&copy);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

} // namespace orvane::events
