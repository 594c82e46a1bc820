#pragma once
// Resizing of decoded pictures with libswscale, on the calling thread alone (no pool of helper
// threads): a picture's YUV planes, as a JPEG decoder leaves them, are resized as planes and then
// turned into opaque 32-bit pixels (`QImage::Format_RGB32`, which is copied onto a screen as it is)
// by TurboJPEG; a 32-bit picture is resized as it is. Shrinking
// filters every source pixel into the result (no skipped lines), enlarging interpolates linearly.
//
// A scaler keeps the conversion it last set up, so a stream of pictures of one size and format
// costs the set-up once, and takes the pixels of its pictures from a `PictureBufferPool` of its
// own. Not thread-safe: one scaler per thread.

#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvane::platform {

class PictureBufferPool;

// The planes of one picture: pointers, bytes per line and the FFmpeg pixel format (an
// `AVPixelFormat` value) of its Y, Cb and Cr planes (or its single plane). The memory belongs to
// whoever filled them.
struct PicturePlanes {
    const std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    int strides[4] = {0, 0, 0, 0};
    int format = -1;
    QSize size;
    // The samples use the whole 0-255 range, as in JPEG files (otherwise the video range).
    bool fullRange = false;
};

class PictureScaler {
public:
    // Bytes a plane's buffer must hold beyond its last line: the scaler's vector code reads up to
    // this far past the end.
    static constexpr std::size_t planeSlack = 64;

    PictureScaler();
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // The picture `planes` hold at `size`, as `QImage::Format_RGB32`; a null image when the format
    // is not one the scaler reads, a size is empty or there is no memory.
    QImage scaled(const PicturePlanes& planes, QSize size);
    // `picture` (any format) at `size`: `QImage::Format_RGB32` when it is opaque, else 32-bit
    // premultiplied ARGB. The picture itself when it already has that size and one of the two.
    QImage scaled(const QImage& picture, QSize size);

    // The size, in whole pixels, of a picture of `source` fitted whole into `area` with its aspect
    // kept (scaled by the smaller ratio); empty when either is empty.
    static QSize fittedSize(QSize source, QSize area);

private:
    QImage scaled(const PicturePlanes& planes, QSize size, QImage::Format format);
    QImage fromJpegPlanes(const PicturePlanes& planes, int subsampling, QSize size, QImage::Format format);

    struct State;
    std::unique_ptr<State> state_;
    std::shared_ptr<PictureBufferPool> pool_;
};

} // namespace orvane::platform
