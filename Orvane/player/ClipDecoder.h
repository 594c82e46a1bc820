#pragma once
// What the clip player needs of a video decoder: open a clip, show the frame on screen at an exact
// clip time, and go on to the next frame. Called on the player's decoding thread only, except
// `interrupt`, which any thread may call to end a blocking call early (the player's shutdown).
//
// Clip time is the media time of the clip's video in seconds; a frame is on screen from its own
// display time until the next frame's.

#include "player/WholeFrame.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace orvane::player {

class ClipArrival;

class ClipDecoderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ClipStreamInfo {
    double duration = 0;             // seconds; 0 when unknown
    std::optional<QSize> videoSize;  // as displayed, after the stream's rotation
    double firstPresentableTime = 0; // display time of the first frame, at least 0
    double fps = 0;                  // nominal frame rate; 0 when unknown
};

// The pictures a decoder makes of each frame: the picture at the size a view shows it, and the
// whole frame at its own size only when asked for (the object's crop is cut from it; playing does
// not need it).
struct FrameSizes {
    QSize shown;          // the oriented picture on screen, in device pixels; empty: its own size
    qreal pixelRatio = 1; // the device pixel ratio the shown picture is made for
    bool whole = false;   // also the whole frame at its own size
    // A part of the upright frame, in its pixels, also made at `detailSize` (what the magnifier
    // shows of the frame); empty: none.
    QRect detail;
    QSize detailSize;
    bool operator==(const FrameSizes&) const = default;
};

struct DecodedFrame {
    QImage image; // oriented like the picture, at the shown size
    // The whole frame, upright, at its own size (cut where a part of it is needed); none unless
    // asked for.
    std::shared_ptr<const WholeFrame> whole;
    QImage detail;    // the part of the frame asked for, at its size; null unless asked for
    QRect detailRect; // the part `detail` shows, in pixels of the upright frame (a little larger
                      // than asked for where the picture's planes need it)
    double time = 0;  // exact display time in clip seconds
    // What the decoder needs to make the pictures of this frame again (`remake`). Decoding thread
    // only: the frames handed to other threads go without it.
    std::shared_ptr<const void> source;
};

class ClipDecoder {
public:
    virtual ~ClipDecoder() = default;

    // Throws ClipDecoderError with a text for the operator.
    virtual ClipStreamInfo open() = 0;
    // The frame on screen at `seconds`: the last frame whose display time is not after it, or the
    // first frame when `seconds` lies before it; none when the clip has no frame at all.
    virtual std::optional<DecodedFrame> frameAt(double seconds) = 0;
    // The same, given up (none) as soon as `abandoned` answers true, which it is asked after each
    // frame decoded on the way: a search that a newer one made pointless ends at its next frame.
    virtual std::optional<DecodedFrame> frameAt(double seconds, const std::function<bool()>& abandoned) {
        return abandoned && abandoned() ? std::nullopt : frameAt(seconds);
    }
    // The frame after the last one answered; none at the end of the clip.
    virtual std::optional<DecodedFrame> next() = 0;
    // The sizes of the frames answered from now on.
    virtual void setSizes(const FrameSizes& sizes) = 0;
    // `frame`, one this decoder answered, made again at the sizes set now; none without its source.
    virtual std::optional<DecodedFrame> remake(const DecodedFrame& frame) = 0;
    // Ends a blocking call under way and makes every later call answer at once. Any thread.
    virtual void interrupt() = 0;
    // The clip file is still arriving: reads wait behind the transfer for bytes not yet in. Called
    // before `open`, on the thread that made the decoder.
    virtual void followArrival(std::shared_ptr<ClipArrival> arrival) { (void)arrival; }
};

} // namespace orvane::player
