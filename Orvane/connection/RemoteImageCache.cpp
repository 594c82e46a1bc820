/*
 * Estimates what a cached image costs in bytes; an encoded one counts its decoded or encoded size,
 * whichever is larger.
 */
#include "connection/RemoteImageCache.h"

#include <algorithm>

namespace orvane::connection {

std::int64_t RemoteImageCache::cost(QSize pixels) {
    if (pixels.isEmpty()) {
        return 0;
    }
    // Widened before multiplying, so large sizes do not overflow int.
    return std::int64_t(pixels.width()) * pixels.height() * 4;
}

std::int64_t RemoteImageCache::cost(const QImage& image) {
    return image.isNull() ? 0 : cost(image.size());
}

std::int64_t EncodedImageCache::cost(const EncodedImage& image) {
    return std::max(RemoteImageCache::cost(image.pixels), std::int64_t(image.bytes.size()));
}

} // namespace orvane::connection
