/*
 * Turns downloaded bytes into a picture in order of cost: the bytes must look like a JPEG, then
 * the size in the header must be within bound, and only then are pixels decoded. The file overload
 * reads everything and calls the in-memory one without a box.
 */
#include "connection/RemoteImageFile.h"

#include "platform/JpegDecoder.h"

#include <QFile>

namespace orvane::connection {

bool RemoteImageFile::withinBound(QSize size) {
    const int width = size.width();
    const int height = size.height();
    // `height` is at least 1 by the time it divides. 8000 by 5000 passes, 8000 by 5001 does not
    // (7998 at most).
    return width >= 1 && height >= 1 && width <= maxSide && height <= maxSide && width <= maxPixels / height;
}

std::optional<QImage> RemoteImageFile::decode(const std::filesystem::path& file) {
    QFile source(QString::fromStdString(file.string()));
    if (!source.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return decode(source.readAll());
}

std::optional<QImage> RemoteImageFile::decode(const QByteArray& bytes, QSize fitInto) {
    if (!platform::JpegDecoder::looksLikeJpeg(bytes)) {
        return std::nullopt;
    }
    platform::JpegDecoder decoder;
    const std::optional<platform::JpegHeader> header = decoder.readHeader(bytes);
    if (!header) {
        return std::nullopt;
    }
    const QSize source(header->width, header->height);
    if (!withinBound(source)) {
        return std::nullopt;
    }
    QSize target = source;
    if (fitInto.isValid() && !fitInto.isEmpty()) {
        // 4000 by 3000 in a 200 by 200 box gives 200 by 150; 10000 by 10 in 100 by 100 gives
        // height 0, raised to 1.
        target = source.scaled(fitInto, Qt::KeepAspectRatio).boundedTo(source).expandedTo(QSize(1, 1));
    }
    const platform::JpegScale scale = platform::JpegDecoder::scaleToCover(source, target);
    std::optional<QImage> image = decoder.decode(bytes, scale);
    if (!image || image->size() != platform::JpegDecoder::scaledSize(source, scale)) {
        return std::nullopt;
    }
    if (image->size() != target) {
        *image = image->scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace orvane::connection
