#pragma once
// Whether what a painter draws lands on whole device pixels: where a picture drawn once may be laid
// over, or pixels written by hand, in place of drawing again, and come out the same.

#include <QtGlobal>

class QPainter;

namespace orvane::widgets::DevicePixels {

// Whether `value`, in device pixels, is a whole number of them.
bool isWhole(qreal value);

// Whether `painter` maps onto its device by the device's pixel ratio alone, shifted by whole device
// pixels: no rotation, shear or other scale.
bool mapsOntoWhole(const QPainter& painter);

} // namespace orvane::widgets::DevicePixels
