#pragma once
// A `ClipDecoder` that plays a scripted clip: frame times and stream facts given by the test, each
// frame a picture whose red value is its frame number (and green the number's 256s), 8 x 6 pixels
// or the shown size asked for, with the whole 8 x 6 frame beside it when that is asked for. The
// test may hold the open and every seek until it lets them pass one by one, and reads what was
// asked of the decoder.

#include "player/ClipDecoder.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvane::player::testing {

struct ScriptedClip {
    ClipStreamInfo info;
    std::vector<double> frameTimes;
    std::optional<std::string> openFailure;

    // `count` frames at `fps` from `first`, with a duration to match.
    static ScriptedClip regular(int count, double fps, double first = 0);
};

class ScriptedClipControl {
public:
    // While held, opens and seeks wait until `pass` lets one through (or the decoder is interrupted).
    void holdOpen(bool hold);
    void holdSeeks(bool hold);
    void pass(int calls = 1);
    int waiting() const;
    std::vector<std::string> calls() const;
    // How many frames the seeks decoded (a seek abandoned while held decodes none).
    int framesDecoded() const;

    // The sizes the player asked for last.
    FrameSizes sizes() const;

    // Used by the decoder.
    void enter(bool isSeek, const std::atomic<bool>& interrupted);
    void setSizes(const FrameSizes& sizes);
    void record(std::string call);
    void decodedFrame();
    void wake();

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool holdOpen_ = false;
    bool holdSeeks_ = false;
    int permits_ = 0;
    int waiting_ = 0;
    std::vector<std::string> calls_;
    int framesDecoded_ = 0;
    FrameSizes sizes_;
};

class ScriptedClipDecoder final : public ClipDecoder {
public:
    ScriptedClipDecoder(ScriptedClip clip, std::shared_ptr<ScriptedClipControl> control);

    ClipStreamInfo open() override;
    std::optional<DecodedFrame> frameAt(double seconds) override { return frameAt(seconds, {}); }
    // A seek decodes one frame: the frame after the held wait, unless it was abandoned by then.
    std::optional<DecodedFrame> frameAt(double seconds, const std::function<bool()>& abandoned) override;
    std::optional<DecodedFrame> next() override;
    void setSizes(const FrameSizes& sizes) override;
    std::optional<DecodedFrame> remake(const DecodedFrame& frame) override;
    void interrupt() override;

    // The frame number a picture of this decoder stands for.
    static int frameNumber(const QImage& image);

private:
    DecodedFrame frame(int index) const;

    ScriptedClip clip_;
    std::shared_ptr<ScriptedClipControl> control_;
    std::atomic<bool> interrupted_{false};
    int current_ = -1;
    FrameSizes sizes_;
};

} // namespace orvane::player::testing
