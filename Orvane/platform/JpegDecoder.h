#pragma once
// Decoding of JPEG pictures with TurboJPEG, into 32-bit premultiplied ARGB images (4 bytes per
// pixel), at full size or at one of the library's reduced scales (the reduction happens inside the
// decoder, so a scaled decode is much cheaper than decoding and shrinking). A picture may also be
// decoded into its YUV planes only, for `PictureScaler` to resize and convert in one go, or those
// planes a band of lines at a time (the library's own interface), so that each band is resized and
// converted while it is still in the processor's caches.
//
// A decoder holds one library handle and is not thread-safe: use one decoder per thread. Its
// pictures take their memory from a `PictureBufferPool` when it is given one.

#include "platform/PictureScaler.h"

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane::platform {

class PictureBufferPool;

struct JpegHeader {
    int width = 0;
    int height = 0;
};

// A scale of num/denom; only those of `JpegDecoder::scales()` are supported.
struct JpegScale {
    int num = 1;
    int denom = 1;
    friend bool operator==(const JpegScale&, const JpegScale&) = default;
};

class JpegDecoder {
public:
    using Header = JpegHeader;
    using Scale = JpegScale;

    JpegDecoder();
    ~JpegDecoder();
    JpegDecoder(JpegDecoder&& other) noexcept;
    JpegDecoder& operator=(JpegDecoder&& other) noexcept;
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // Whether the bytes begin like a JPEG file: a start-of-image marker followed by another marker.
    static bool looksLikeJpeg(QByteArrayView bytes);

    // The picture's size from its header, or nothing when the bytes are not a readable JPEG.
    std::optional<Header> readHeader(QByteArrayView jpeg);

    // The whole picture at `scale`, or nothing when the bytes do not decode (or the scale is not
    // supported). Damage the library can decode past (a truncated scan) still gives a picture, every
    // pixel of it written by the library (it fills what the data lacks).
    std::optional<QImage> decode(QByteArrayView jpeg, Scale scale = {});
    // The whole picture at `scale` as the library has it before turning it into pixels: its Y, Cb
    // and Cr planes at the picture's own chroma subsampling (or one grey plane), full range, held in
    // this decoder's buffer until its next decode of planes. Nothing when the bytes do not decode,
    // the scale is not supported or the picture is neither YCbCr nor grey (`decode` reads those).
    std::optional<PicturePlanes> decodePlanes(QByteArrayView jpeg, Scale scale = {});
    // The same planes (YCbCr at 4:2:0, 4:2:2 or 4:4:4, at full scale) decoded a band of lines at a
    // time into rings of lines this decoder holds: `onBand` is called once before the first band
    // (nothing decoded yet: the planes' layout), then after each band, and returns false to stop.
    // True once the whole picture was decoded and given; false when `onBand` stopped it, the bytes
    // do not decode, or the picture is not one this reads (`decodePlanes` and `decode` read more).
    // Damage is decoded past as `decode` does. There is no reduced scale here: at those the library
    // makes the chroma planes at the luma's size, a larger decode than `decodePlanes` at that scale.
    bool decodeInBands(QByteArrayView jpeg, const std::function<bool(const PlaneBands&)>& onBand);

    // Where the pictures' pixels come from; none: a fresh image each time.
    void setBufferPool(std::shared_ptr<PictureBufferPool> pool) { pool_ = std::move(pool); }

    // Lays out in `buffer` the planes of a picture of `size` at TurboJPEG's `subsampling` (a TJSAMP
    // value): each line on a 64-byte boundary, room for the scaler's reads behind the last. Gives
    // the number of planes (1 for grey, else 3), their starts and bytes per line; 0 when it has none.
    static int layOutPlanes(std::vector<std::uint8_t>& buffer, QSize size, int subsampling,
                            std::uint8_t* planes[3], int strides[3]);

    // The supported scales, from the largest down.
    static std::vector<Scale> scales();
    // The size a picture of `source` pixels has when decoded at `scale`.
    static QSize scaledSize(QSize source, Scale scale);
    // The smallest supported scale at which `source` still covers `target` in both directions;
    // 1/1 when no reduction does (upscaling is left to the caller).
    static Scale scaleToCover(QSize source, QSize target);

    // What `decodeInBands` keeps from one picture to the next.
    struct Bands;

private:
    void* handle_ = nullptr;
    std::unique_ptr<Bands> bands_;
    std::shared_ptr<PictureBufferPool> pool_;
    std::vector<std::uint8_t> planes_;
};

} // namespace orvane::platform
