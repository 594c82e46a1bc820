/*
 * Tests a painter's full device transform, comparing scale exactly but offsets with a small
 * tolerance for rounding.
 */
#include "widgets/DevicePixels.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>
#include <cmath>

namespace orvane::widgets::DevicePixels {

bool isWhole(qreal value) {
    return std::abs(value - std::round(value)) < 1e-6;
}

bool mapsOntoWhole(const QPainter& painter) {
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform device = painter.deviceTransform();
    // Transform types are ordered by complexity, so this admits none, translation and scale only.
    return device.type() <= QTransform::TxScale && device.m11() == ratio && device.m22() == ratio &&
           isWhole(device.dx()) && isWhole(device.dy());
}

} // namespace orvane::widgets::DevicePixels
