#pragma once
// Pixel memory for decoded pictures. A stream of pictures of one size (the live picture) takes
// its buffers from here and gives each back when the last copy of its image goes away, on whatever
// thread that happens, so the same few buffers serve picture after picture instead of fresh memory
// that the system must map and clear for each one.
//
// The images handed out share their pixels the way every QImage does; a buffer returns to the pool
// only when no image uses it any more. The pool keeps a few free buffers of the size asked for last
// and frees the rest. It is thread-safe, and images may outlive it.

#include <QImage>
#include <QSize>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane::platform {

class PictureBufferPool : public std::enable_shared_from_this<PictureBufferPool> {
public:
    static std::shared_ptr<PictureBufferPool> create(std::size_t keep = 3);

    // An image of `size` in a 32-bit `format` whose pixels are not initialised (the caller writes
    // every one); a null image when `size` is empty or there is no memory for it. Its lines are
    // `bytesPerLine` apart (0: 4 bytes a pixel, nothing between lines), and `slack` more bytes lie
    // after the last one, for writers that may go past a line's end.
    QImage image(QSize size, QImage::Format format, qsizetype bytesPerLine = 0, std::size_t slack = 0);

    // Free buffers held for reuse.
    std::size_t freeBuffers() const;
    // Frees the buffers held for reuse, and those of the images still out as they are let go, until
    // the next image is asked for: for a stream whose pictures stop for a while.
    void release();

private:
    struct Lease;
    explicit PictureBufferPool(std::size_t keep);
    static void giveBack(void* lease);
    void take(std::unique_ptr<unsigned char[]> pixels, std::size_t bytes);

    const std::size_t keep_;
    mutable std::mutex lock_;
    std::size_t bytes_ = 0; // the size of the buffers kept
    std::vector<std::unique_ptr<unsigned char[]>> free_;
};

} // namespace orvane::platform
