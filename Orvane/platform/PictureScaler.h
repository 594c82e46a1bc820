#pragma once
// Resizing and colour conversion of pictures with libswscale: a video frame's or a JPEG's planes into
// a 32-bit picture of the size asked for. A picture made at the size a view shows it is then
// painted without any scaling.
//
// A planar YUV picture is resized in its own planes first and converted at the new size after (the
// library's fast paths do each step; resizing and converting in one pass costs about twice as
// much). Everything runs on the calling thread: the library starts no threads of its own here. A
// scaler keeps the library's contexts and its working planes from one picture to the next and is
// not thread-safe: one scaler per thread. Its pictures take their memory from a
// `PictureBufferPool`, its own unless it is given one. The library's vector code reads and writes
// a little past the end of a line: the planes it is given must have some room after each line and
// after the last (a decoder's frames have), and the scaler's own lines are padded.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <memory>
#include <vector>

struct SwsContext;

namespace orvane::platform {

class PictureBufferPool;

// A picture as the library reads it: up to four planes in one of its pixel formats (an
// `AVPixelFormat` value), with the range of its YUV values.
struct PicturePlanes {
    const std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    int strides[4] = {0, 0, 0, 0};
    int format = -1;
    QSize size;
    bool fullRange = false; // YUV values over 0...255 (JPEG) rather than 16...235 (video)
};

class PictureScaler {
public:
    PictureScaler();
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // Room the library may use past the end of the planes it reads.
    static constexpr std::size_t planeSlack = 256;

    // `source` at `size`, as an opaque RGB32 picture; filtered when the size changes. A null image
    // when the source cannot be read, the size is empty or there is no memory.
    QImage scaled(const PicturePlanes& source, QSize size);

    // Pictures from `pool` from now on (none: the scaler's own pool).
    void setBufferPool(std::shared_ptr<PictureBufferPool> pool);

    // The size of a picture of `picture` pixels fitted whole into `area` with its proportions kept,
    // in whole pixels, at least 1 x 1; empty when either is empty.
    static QSize fittedSize(QSize picture, QSize area);

private:
    struct Context {
        SwsContext* context = nullptr;
        ~Context();
        SwsContext* get(QSize from, int fromFormat, QSize to, int toFormat, int filter, bool fullRange);
    };

    Context resize_;
    Context convert_;
    std::vector<std::uint8_t> planes_; // the resized planes
    std::shared_ptr<PictureBufferPool> pool_;
};

} // namespace orvane::platform
