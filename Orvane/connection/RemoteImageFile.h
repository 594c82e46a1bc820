#pragma once
// The checks and the decoding of an engine image downloaded into a local file.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace orvane::connection {

struct RemoteImageFile {
    RemoteImageFile() = delete;

    static constexpr int maxSide = 16'384;
    static constexpr std::int64_t maxPixels = 40'000'000;

    // Whether a picture of `size` is within the bound every engine picture keeps: width and height
    // from 1 to `maxSide`, and at most `maxPixels` pixels.
    static bool withinBound(QSize size);

    // The picture in `file` as 32-bit premultiplied ARGB, or nothing when the file is not a single
    // JPEG, its width or height is outside 1 to 16,384, it holds more than 40,000,000 pixels, or it
    // does not decode to the size its header announces.
    static std::optional<QImage> decode(const std::filesystem::path& file);
    // The same checks on bytes held in memory. With a `fitInto` size, the picture comes out at the
    // size that fits it into that box keeping its proportions (never larger than the picture): the
    // decoder reduces it as far as it can while still covering that size, and the rest is a smooth
    // reduction. Any thread.
    static std::optional<QImage> decode(const QByteArray& bytes, QSize fitInto = QSize());
};

} // namespace orvane::connection
