#pragma once
// Premultiplied pixels laid over others in place, in the usual mode (source over): each channel of
// the pixel beneath is weighed by what the source leaves of it (255 less its alpha), divided by
// 255 as the raster painter divides, (x + x / 256 + 128) / 256, and the source is added. The
// pixels come out as the painter's own, so that a layer laid over here and one laid over by the
// painter cannot be told apart.

#include <QRgb>

namespace orvane::observe::PixelBlend {

// `line[i]` becomes `source[i]` over `line[i]`, for `count` pixels.
void over(QRgb* line, const QRgb* source, int count);

// `line[i]` becomes `colour` (premultiplied) over `line[i]`, for `count` pixels.
void colourOver(QRgb* line, QRgb colour, int count);

} // namespace orvane::observe::PixelBlend
