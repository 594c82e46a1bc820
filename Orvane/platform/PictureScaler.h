#pragma once
// Resizing and colour conversion of decoded pictures, on the calling thread alone (the libraries
// start no threads of their own here), into opaque 32-bit pixels (`QImage::Format_RGB32`, which is
// copied onto a screen as it is). A picture made at the size a view shows it is then painted
// without any scaling.
//
// Each case takes one road:
// - Planar 4:2:0, 4:2:2 and 4:4:4 YUV (a JPEG's in the whole range, a video frame's in the video
//   range) shown at least half its size, whole or band by band (`scaledInBands`): the planes are
//   resized by `PlaneResizer` (our own linear filter) and converted into pixels at the new size by
//   libyuv. The small planes cost a fraction of the pixels they become, and libyuv's own plane
//   scaler (`I420Scale`, bilinear) with the same conversion took about four times as long here:
//   1.07 to 1.32 ms against 0.25 to 0.31 ms for a 1280 x 720 picture shown at 1102 x 620 (three
//   runs, back to back).
// - A JPEG's other subsamplings (4:4:0, 4:1:1) and grey shown at least half their size: turned into
//   pixels at their own size by TurboJPEG (the only converter here that reads them) and those
//   resized by libyuv's linear filter (`ARGBScale`). `scaledAndWhole` makes the shown picture of
//   these from the whole one's pixels, so the planes are converted once.
// - Planes reduced past half, and a video frame's other planar formats at another size: resized as
//   planes by libswscale, whose filters average every source pixel in where the linear filters
//   above would skip lines (a video frame's reduction by its area filter, which costs about half
//   the widened bilinear one), then converted at the new size: a JPEG's by TurboJPEG, a video
//   frame's by libswscale.
// - Anything else, a 32-bit picture among them: libswscale in one step.
// Shrinking filters every source pixel into the result (no skipped lines), enlarging interpolates
// linearly.
//
// A scaler keeps the library's contexts and its working planes from one picture to the next, so a
// stream of pictures of one size and format costs the set-up once. Not thread-safe: one scaler per
// thread. Its pictures take their memory from a `PictureBufferPool`, its own unless it is given
// one. The library's vector code reads and writes a little past the end of a line: the planes it
// is given must have `planeSlack` bytes of room after the last line (a decoder's frames have), and
// the scaler's own lines are padded.

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace orvane::platform {

class JpegDecoder;
class PictureBufferPool;

// The planes of one picture: pointers, bytes per line and the FFmpeg pixel format (an
// `AVPixelFormat` value) of its Y, Cb and Cr planes (or its single plane). The memory belongs to
// whoever filled them.
struct PicturePlanes {
    const std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    int strides[4] = {0, 0, 0, 0};
    int format = -1;
    QSize size;
    // The samples use the whole 0-255 range, as in JPEG files (otherwise the video range 16-235).
    bool fullRange = false;
};

// The planes of a picture as they are decoded, a band of lines at a time, each plane held in a ring
// of its latest lines: line `at` of plane `i` is at `line(i, at)` while `holds(i, at)`. `format`,
// `size` and `fullRange` as in `PicturePlanes`; `decoded` counts each plane's lines decoded so
// far. A ring has an even number of lines, so lines 2k and 2k + 1 are always side by side.
struct PlaneBands {
    const std::uint8_t* data[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {0, 0, 0};
    int ringLines[3] = {0, 0, 0};
    int decoded[3] = {0, 0, 0};
    QSize planeSizes[3];
    int format = -1;
    QSize size;
    bool fullRange = false;

    bool holds(int plane, int at) const {
        return at >= 0 && at < decoded[plane] && at >= decoded[plane] - ringLines[plane];
    }
    const std::uint8_t* line(int plane, int at) const {
        return data[plane] + std::ptrdiff_t(at % ringLines[plane]) * strides[plane];
    }
};

class PictureScaler {
public:
    // Bytes a plane's buffer must hold beyond its last line: the library's vector code reads up to
    // this far past the end.
    static constexpr std::size_t planeSlack = 256;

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

    // The picture `planes` hold at `size` and at their own size (`whole`): one picture for both when
    // the sizes are one, else the smaller from resized planes (or, for the formats the plane resizer
    // does not read, from the larger's pixels). Either is null as `scaled` says.
    struct Pictures {
        QImage shown;
        QImage whole;
    };
    Pictures scaledAndWhole(const PicturePlanes& planes, QSize size);

    // The JPEG `jpeg` at full scale made at `size` while `decoder` decodes its planes band by band
    // (`JpegDecoder::decodeInBands`): each line resized and converted as soon as the lines it is
    // made from are decoded, while they are still in the caches. The pixels are those `scaled`
    // makes of the whole planes. A null image when the picture is not made this way (a format
    // other than YCbCr 4:2:0, 4:2:2 or 4:4:4, a reduction past half, bytes that do not decode, no
    // memory).
    QImage scaledInBands(JpegDecoder& decoder, QByteArrayView jpeg, QSize size);

    // Pictures from `pool` from now on (none: the scaler's own pool).
    void setBufferPool(std::shared_ptr<PictureBufferPool> pool);

    // The size, in whole pixels, of a picture of `source` fitted whole into `area` with its aspect
    // kept (scaled by the smaller ratio), at least 1 x 1; empty when either is empty.
    static QSize fittedSize(QSize source, QSize area);

private:
    QImage scaled(const PicturePlanes& planes, QSize size, QImage::Format format);
    // A picture band by band: `beginBands` takes the planes' layout (false when they are not made
    // this way), `takeBands` follows each band, `endBands` gives the picture, or a null image
    // unless every line of it was made.
    bool beginBands(const PlaneBands& planes, QSize size);
    void takeBands(const PlaneBands& planes);
    QImage endBands();
    // Whether `convert` reads these planes (`subsampling` their JPEG subsampling, else -1).
    bool converts(const PicturePlanes& planes, int subsampling) const;
    // The planes turned into 32-bit pixels at their own size, into `pixels`.
    bool convert(const PicturePlanes& planes, int subsampling, std::uint8_t* pixels, int bytesPerLine);
    // 4:2:0, 4:2:2 or 4:4:4 planes resized as planes (`PlaneResizer`) to `size`, then converted;
    // a null image for other formats and for sizes the resizer does not make.
    QImage throughPlanes(const PicturePlanes& planes, QSize size);
    // The planes converted at their own size, then resized as pixels to `size`.
    QImage throughPixels(const PicturePlanes& planes, int subsampling, QSize size);
    // 32-bit pixels of `from` resized, filtered linearly, into the whole of `into`.
    static bool resizedPixels(const std::uint8_t* pixels, int bytesPerLine, QSize from, QImage& into);
    // For a banded picture: the first and last source line of line `line` of the luma or chroma.
    std::pair<int, int> sourceLines(bool luma, int line) const;
    // Whether the lines of group `group` (a chroma line and its luma lines) can be made: their source
    // lines are decoded and still held (when they are not, the picture fails).
    bool groupReady(const PlaneBands& planes, int group);
    // Lines `at` to `at + lines - 1` of plane `plane` at the picture's size: where they were decoded,
    // or resized (or copied) into `into`; where they are and their bytes per line.
    std::pair<const std::uint8_t*, int> groupLines(const PlaneBands& planes, int plane, int at, int lines,
                                                   std::uint8_t* into, int intoStride);
    // Makes the next `groups` groups and converts them at once.
    bool makeGroups(const PlaneBands& planes, int groups);
    QImage fromJpegPlanes(const PicturePlanes& planes, int subsampling, QSize size);
    QImage fromVideoPlanes(const PicturePlanes& planes, QSize size);
    // A picture from the pool; `padded`: its lines start on whole vectors, with room after the last,
    // for the library's vector code to write into.
    QImage image(QSize size, QImage::Format format, bool padded);

    struct State;
    std::unique_ptr<State> state_;
    std::shared_ptr<PictureBufferPool> pool_;
};

} // namespace orvane::platform
