/*
 * Plays a clip from a list of frame times instead of a video file and lets a test stop the decoder
 * at chosen points. The test and the decoder meet in a shared ScriptedClipControl, whose mutex
 * guards the hold flags, permits, call log and last sizes. An open or a seek passes enter() first,
 * logs itself second and answers last, while next() and remake() are not gated. Each picture
 * carries its frame number as a colour, so a test can tell frames apart by their pixels.
 */
#include "ScriptedClipDecoder.h"

#include <QColor>

namespace orvane::player::testing {

ScriptedClip ScriptedClip::regular(int count, double fps, double first) {
    ScriptedClip clip;
    for (int i = 0; i < count; ++i) {
        clip.frameTimes.push_back(first + i / fps);
    }
    // The clip ends one frame after the last start: 10 frames at 10 fps from 2 start at 2.0 to 2.9
    // and give duration 3.0.
    clip.info.duration = first + count / fps;
    clip.info.videoSize = QSize(8, 6);
    clip.info.firstPresentableTime = first;
    clip.info.fps = fps;
    return clip;
}

void ScriptedClipControl::holdOpen(bool hold) {
    std::lock_guard<std::mutex> held(lock_);
    holdOpen_ = hold;
    changed_.notify_all();
}

void ScriptedClipControl::holdSeeks(bool hold) {
    std::lock_guard<std::mutex> held(lock_);
    holdSeeks_ = hold;
    changed_.notify_all();
}

void ScriptedClipControl::pass(int calls) {
    std::lock_guard<std::mutex> held(lock_);
    // Unused permits stay banked, so pass(2) ahead of time lets the next two held calls through
    // without blocking.
    permits_ += calls;
    changed_.notify_all();
}

int ScriptedClipControl::waiting() const {
    std::lock_guard<std::mutex> held(lock_);
    return waiting_;
}

std::vector<std::string> ScriptedClipControl::calls() const {
    std::lock_guard<std::mutex> held(lock_);
    return calls_;
}

void ScriptedClipControl::enter(bool isSeek, const std::atomic<bool>& interrupted) {
    std::unique_lock<std::mutex> held(lock_);
    // Bound as a reference so that the wait below sees the hold lifted while it sleeps.
    const bool& hold = isSeek ? holdSeeks_ : holdOpen_;
    if (!hold) {
        return;
    }
    ++waiting_;
    changed_.wait(held, [&] { return permits_ > 0 || !hold || interrupted.load(); });
    --waiting_;
    // A call freed by an interrupt or a lifted hold also spends a permit if one is left; the test
    // keeps the count from going below 0.
    if (permits_ > 0) {
        --permits_;
    }
}

void ScriptedClipControl::record(std::string call) {
    std::lock_guard<std::mutex> held(lock_);
    calls_.push_back(std::move(call));
}

void ScriptedClipControl::decodedFrame() {
    std::lock_guard<std::mutex> held(lock_);
    ++framesDecoded_;
}

int ScriptedClipControl::framesDecoded() const {
    std::lock_guard<std::mutex> held(lock_);
    return framesDecoded_;
}

void ScriptedClipControl::wake() {
    // interrupted_ is set outside this mutex. Locking here keeps the notification from falling
    // between a waiter's check and its sleep, which would leave it blocked.
    std::lock_guard<std::mutex> held(lock_);
    changed_.notify_all();
}

ScriptedClipDecoder::ScriptedClipDecoder(ScriptedClip clip, std::shared_ptr<ScriptedClipControl> control)
    : clip_(std::move(clip))
    , control_(std::move(control)) {}

ClipStreamInfo ScriptedClipDecoder::open() {
    control_->enter(false, interrupted_);
    // Logged after the gate, so a held open shows in waiting() but not yet in calls().
    control_->record("open");
    if (clip_.openFailure) {
        throw ClipDecoderError(*clip_.openFailure);
    }
    return clip_.info;
}

FrameSizes ScriptedClipControl::sizes() const {
    std::lock_guard<std::mutex> held(lock_);
    return sizes_;
}

void ScriptedClipControl::setSizes(const FrameSizes& sizes) {
    std::lock_guard<std::mutex> held(lock_);
    sizes_ = sizes;
}

DecodedFrame ScriptedClipDecoder::frame(int index) const {
    // The index in base 256: frame 300 gives red 44 and green 1. Indexes up to 65535 fit.
    const QColor colour(index % 256, index / 256, 0);
    QImage image(sizes_.shown.isEmpty() ? QSize(8, 6) : sizes_.shown, QImage::Format_RGB32);
    image.fill(colour);
    image.setDevicePixelRatio(sizes_.shown.isEmpty() ? 1.0 : sizes_.pixelRatio);
    std::shared_ptr<const WholeFrame> whole;
    if (sizes_.whole) {
        QImage pixels(8, 6, QImage::Format_RGB32);
        pixels.fill(colour);
        whole = std::make_shared<const WholeFrame>(std::move(pixels));
    }
    QImage detail;
    if (!sizes_.detail.isEmpty() && !sizes_.detailSize.isEmpty()) {
        detail = QImage(sizes_.detailSize, QImage::Format_RGB32);
        detail.fill(colour);
    }
    // The last member holds the index that remake() casts back to int to draw the frame again at
    // the current sizes.
    return DecodedFrame{image,
                        whole,
                        detail,
                        sizes_.detail,
                        clip_.frameTimes[static_cast<std::size_t>(index)],
                        std::make_shared<const int>(index)};
}

void ScriptedClipDecoder::setSizes(const FrameSizes& sizes) {
    sizes_ = sizes;
    control_->setSizes(sizes);
}

std::optional<DecodedFrame> ScriptedClipDecoder::remake(const DecodedFrame& made) {
    if (!made.source) {
        return std::nullopt;
    }
    return frame(*static_cast<const int*>(made.source.get()));
}

std::optional<DecodedFrame> ScriptedClipDecoder::frameAt(double seconds,
                                                         const std::function<bool()>& abandoned) {
    control_->enter(true, interrupted_);
    control_->record("frameAt " + std::to_string(seconds));
    // The flag is never cleared, so after an interrupt later seeks are logged but give no frame.
    if (interrupted_ || clip_.frameTimes.empty()) {
        return std::nullopt;
    }
    // The one frame this search decodes; a search given up meanwhile stops after it.
    control_->decodedFrame();
    if (abandoned && abandoned()) {
        return std::nullopt;
    }
    // Takes the last frame starting at or before the time, with 1e-9 of slack for rounding; a time
    // before the first frame gives frame 0.
    int index = 0;
    for (std::size_t i = 0; i < clip_.frameTimes.size(); ++i) {
        if (clip_.frameTimes[i] <= seconds + 1e-9) {
            index = static_cast<int>(i);
        }
    }
    current_ = index;
    return frame(index);
}

// Continues from the last successful seek. The position starts at -1, so without a seek the first
// call gives frame 0.
std::optional<DecodedFrame> ScriptedClipDecoder::next() {
    control_->record("next");
    if (interrupted_ || current_ + 1 >= static_cast<int>(clip_.frameTimes.size())) {
        return std::nullopt;
    }
    ++current_;
    return frame(current_);
}

void ScriptedClipDecoder::interrupt() {
    interrupted_ = true;
    control_->wake();
}

int ScriptedClipDecoder::frameNumber(const QImage& image) {
    const QColor colour = image.pixelColor(0, 0);
    return colour.red() + 256 * colour.green();
}

} // namespace orvane::player::testing
