#pragma once
// Frames and pixel probes shared by the live picture's tests.

#include "connection/PreviewFrame.h"
#include "records/OverlayPayload.h"
#include "support/Screenshots.h"
#include "support/TestPaths.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace orvane::testing {

// A frame whose overlay is read from `json` the way the preview stream reads its header.
inline connection::PreviewFrame
overlayFrame(const std::string& json, std::optional<QSize> picture = std::nullopt, std::int64_t seq = 1) {
    connection::PreviewFrame frame;
    frame.seq = seq;
    if (!json.empty()) {
        frame.overlay = records::readOverlayHeader(json);
        EXPECT_TRUE(frame.overlay.has_value()) << "fixture overlay does not read: " << json;
    }
    if (picture) {
        QImage image(*picture, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(28, 34, 44));
        frame.image = image;
    }
    return frame;
}

// Whether a pixel within `radius` of `point` carries ink of `color`'s hue (alpha above `minAlpha`,
// each channel within `tolerance` once the pixel is unpremultiplied).
inline bool inkNear(const QImage& image, QPointF point, const QColor& color, int radius = 2,
                    int minAlpha = 12, int tolerance = 48) {
    const int cx = int(std::lround(point.x()));
    const int cy = int(std::lround(point.y()));
    for (int y = cy - radius; y <= cy + radius; ++y) {
        for (int x = cx - radius; x <= cx + radius; ++x) {
            if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) {
                continue;
            }
            const QColor pixel = image.pixelColor(x, y).toRgb();
            if (pixel.alpha() <= minAlpha) {
                continue;
            }
            if (std::abs(pixel.red() - color.red()) <= tolerance &&
                std::abs(pixel.green() - color.green()) <= tolerance &&
                std::abs(pixel.blue() - color.blue()) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

// Whether every pixel within `radius` of `point` is fully transparent.
inline bool blankNear(const QImage& image, QPointF point, int radius = 2) {
    const int cx = int(std::lround(point.x()));
    const int cy = int(std::lround(point.y()));
    for (int y = cy - radius; y <= cy + radius; ++y) {
        for (int x = cx - radius; x <= cx + radius; ++x) {
            if (x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
                image.pixelColor(x, y).alpha() != 0) {
                return false;
            }
        }
    }
    return true;
}

inline bool fullyBlank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() != 0) {
                return false;
            }
        }
    }
    return true;
}

// Saves a render for a person to look at, among the tests' pictures; a transparent render is laid on
// a dark ground first.
inline QString saveRender(const QImage& image, const QString& name) {
    const QString folder = picturesDir(QStringLiteral("observe"));
    QImage shown(image.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(QColor(12, 15, 19));
    QPainter painter(&shown);
    painter.drawImage(0, 0, image);
    painter.end();
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    shown.save(path);
    return path;
}

} // namespace orvane::testing
