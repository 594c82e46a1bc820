#pragma once
// `ClipDecoder` on FFmpeg (libavformat, libavcodec, libswscale) for a local clip file.

#include "player/ClipDecoder.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace orvane::player {

class FfmpegClipDecoder final : public ClipDecoder {
public:
    explicit FfmpegClipDecoder(std::filesystem::path file);
    ~FfmpegClipDecoder() override;

    ClipStreamInfo open() override;
    std::optional<DecodedFrame> frameAt(double seconds) override;
    std::optional<DecodedFrame> next() override;
    void interrupt() override { interrupted_.store(true, std::memory_order_release); }

private:
    struct State;
    // The next decoded frame in display order, as a raw timestamp and picture; false at the end.
    bool decodeNext();
    DecodedFrame convertCurrent();

    const std::filesystem::path file_;
    std::atomic<bool> interrupted_{false};
    std::unique_ptr<State> state_;
};

} // namespace orvane::player
