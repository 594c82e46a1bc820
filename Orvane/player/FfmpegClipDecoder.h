#pragma once
// `ClipDecoder` on FFmpeg (libavformat, libavcodec) for a local clip file, also one still arriving
// (read behind its transfer, waiting for the bytes not yet in). Each frame is turned
// into the picture a view shows with `PictureScaler`, straight from the decoder's planes into the
// shown size, its one conversion; the whole frame, while it is asked for, is the decoder's frame
// kept as it is (`WholeFrame`, turned into pixels only where a part is cut), and of the part the
// magnifier shows only that part is converted.

#include "platform/PictureScaler.h"
#include "player/ClipDecoder.h"
#include "player/WholeFrame.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>

namespace orvane::player {

class FfmpegClipDecoder final : public ClipDecoder {
public:
    explicit FfmpegClipDecoder(std::filesystem::path file);
    ~FfmpegClipDecoder() override;

    // The most threads one clip is decoded on. Each frame thread holds pictures of its own, and what
    // it allocates stays with the thread's allocator arena after the review ends; a review clip needs
    // no more than a few to play and seek well ahead of real time.
    static constexpr int maxThreads = 4;
    // The threads a clip of `width` x `height` is decoded on with `cores` cores: one for each full
    // 1920 x 1080 of picture (one thread decodes a frame of that size several times faster than it
    // plays), at least one, at most `maxThreads` and `cores`. The pictures the extra threads would
    // hold are the largest part of what a review's player takes, and each frame handed between
    // threads costs more processor time than one decoded where it is shown from.
    static int threadsFor(int width, int height, int cores);

    ClipStreamInfo open() override;
    std::optional<DecodedFrame> frameAt(double seconds) override { return frameAt(seconds, {}); }
    std::optional<DecodedFrame> frameAt(double seconds, const std::function<bool()>& abandoned) override;
    std::optional<DecodedFrame> next() override;
    void setSizes(const FrameSizes& sizes) override { sizes_ = sizes; }
    std::optional<DecodedFrame> remake(const DecodedFrame& frame) override;
    void interrupt() override;
    void followArrival(std::shared_ptr<ClipArrival> arrival) override { arrival_ = std::move(arrival); }

private:
    struct State;
    // The next decoded frame in display order, as a raw timestamp and picture; false at the end.
    bool decodeNext();
    // The frame last decoded, answered: its pictures, and the decoder's frame kept as their source.
    DecodedFrame answerCurrent();
    DecodedFrame convert(const std::shared_ptr<const void>& frame, double time);
    // The part `wanted` of an upright picture's planes at the detail size, and the part made (on
    // whole chroma samples); a null image when the planes cannot be cut.
    std::pair<QImage, QRect> detailOf(const platform::PicturePlanes& planes, QRect wanted);

    // Reads of a clip still arriving, for FFmpeg's own input layer.
    static int readArriving(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seekArriving(void* opaque, std::int64_t offset, int whence);

    const std::filesystem::path file_;
    std::atomic<bool> interrupted_{false};
    std::shared_ptr<ClipArrival> arrival_;
    std::unique_ptr<State> state_;
    FrameSizes sizes_;
    platform::PictureScaler shown_;
    platform::PictureScaler whole_;
    platform::PictureScaler detail_;
};

} // namespace orvane::player
