#include "connection/RemoteImageFile.h"

#include "platform/JpegDecoder.h"

#include <QFile>

namespace orvane::connection {

std::optional<QImage> RemoteImageFile::decode(const std::filesystem::path& file) {
    QFile source(QString::fromStdString(file.string()));
    if (!source.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = source.readAll();
    if (!platform::JpegDecoder::looksLikeJpeg(bytes)) {
        return std::nullopt;
    }
    platform::JpegDecoder decoder;
    const std::optional<platform::JpegHeader> header = decoder.readHeader(bytes);
    if (!header) {
        return std::nullopt;
    }
    const int width = header->width;
    const int height = header->height;
    if (width < 1 || height < 1 || width > maxSide || height > maxSide || width > maxPixels / height) {
        return std::nullopt;
    }
    std::optional<QImage> image = decoder.decode(bytes);
    if (!image || image->width() != width || image->height() != height) {
        return std::nullopt;
    }
    return image;
}

} // namespace orvane::connection
