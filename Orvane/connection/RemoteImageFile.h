#pragma once
// The checks and the decoding of an engine image downloaded into a local file.

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace orvane::connection {

struct RemoteImageFile {
    RemoteImageFile() = delete;

    static constexpr int maxSide = 16'384;
    static constexpr std::int64_t maxPixels = 40'000'000;

    // The picture in `file` as 32-bit premultiplied ARGB, or nothing when the file is not a single
    // JPEG, its width or height is outside 1 to 16,384, it holds more than 40,000,000 pixels, or it
    // does not decode to the size its header announces.
    static std::optional<QImage> decode(const std::filesystem::path& file);
};

} // namespace orvane::connection
