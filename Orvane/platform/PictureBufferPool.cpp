/*
 * Lends pixel buffers to QImages and gets them back through the image's cleanup function. Each
 * image carries a heap-allocated `Lease`; when its last copy goes, `giveBack` takes that lease
 * over and passes the pixels to `take`, which keeps or frees them. `lock_` guards `bytes_` and
 * `free_`, and every buffer in `free_` is `bytes_` long.
 */
#include "platform/PictureBufferPool.h"

#include <new>

namespace orvane::platform {

// What an image holds on to: its pixels and the way back to the pool.
struct PictureBufferPool::Lease {
    // Weak, so an image still out does not keep the pool alive.
    std::weak_ptr<PictureBufferPool> pool;
    std::unique_ptr<unsigned char[]> pixels;
    std::size_t bytes = 0;
};

std::shared_ptr<PictureBufferPool> PictureBufferPool::create(std::size_t keep) {
    return std::shared_ptr<PictureBufferPool>(new PictureBufferPool(keep));
}

PictureBufferPool::PictureBufferPool(std::size_t keep)
    : keep_(keep) {}

QImage PictureBufferPool::image(QSize size, QImage::Format format, qsizetype bytesPerLine,
                                std::size_t slack) {
    if (size.isEmpty() || QImage::toPixelFormat(format).bitsPerPixel() != 32) {
        return {};
    }
    const qsizetype packed = qsizetype(size.width()) * 4;
    if (bytesPerLine < packed) {
        bytesPerLine = packed;
    }
    // For 100 x 50 pixels with no stride or slack given: 400 * 50 = 20000 bytes.
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height()) + slack;
    auto lease = std::make_unique<Lease>();
    lease->pool = weak_from_this();
    lease->bytes = bytes;
    {
        std::lock_guard lock(lock_);
        if (bytes_ != bytes) {
            free_.clear(); // buffers of another size serve no picture to come
            bytes_ = bytes;
        }
        if (!free_.empty()) {
            lease->pixels = std::move(free_.back());
            free_.pop_back();
        }
    }
    // Allocated outside the lock, so other threads need not wait for it.
    if (!lease->pixels) {
        lease->pixels.reset(new (std::nothrow) unsigned char[bytes]);
        if (!lease->pixels) {
            return {};
        }
    }
    unsigned char* pixels = lease->pixels.get();
    return QImage(pixels, size.width(), size.height(), bytesPerLine, format, &PictureBufferPool::giveBack,
                  lease.release());
}

std::size_t PictureBufferPool::freeBuffers() const {
    std::lock_guard lock(lock_);
    return free_.size();
}

void PictureBufferPool::release() {
    // Declared before the lock's scope, so the buffers are freed after the lock is let go.
    std::vector<std::unique_ptr<unsigned char[]>> freed;
    {
        std::lock_guard lock(lock_);
        freed.swap(free_);
        bytes_ = 0; // no image has this size: one let go is not kept
    }
}

void PictureBufferPool::giveBack(void* info) {
    std::unique_ptr<Lease> lease(static_cast<Lease*>(info));
    // Once the pool is gone, the pixels are freed with the lease.
    if (const std::shared_ptr<PictureBufferPool> pool = lease->pool.lock()) {
        pool->take(std::move(lease->pixels), lease->bytes);
    }
}

void PictureBufferPool::take(std::unique_ptr<unsigned char[]> pixels, std::size_t bytes) {
    std::lock_guard lock(lock_);
    // With `keep_` at 3, a fourth free buffer is freed, as is one of an outdated size.
    if (bytes == bytes_ && free_.size() < keep_) {
        free_.push_back(std::move(pixels));
    }
}

} // namespace orvane::platform
