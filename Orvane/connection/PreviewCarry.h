#pragma once
// A frame that waits for the main thread is replaced by a newer one rather than queued behind it.
// What the replaced frames carried that outlives a frame travels on with the one delivered, so that
// the owner ends up where delivering every frame would have left it: the star overlay (a frame
// without stars keeps the last) and what the live crop of the followed track is made from.

#include "connection/PreviewBody.h"
#include "connection/PreviewFrame.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::connection {

struct PreviewCarry {
    // The newest star overlay among the replaced frames.
    std::optional<records::OverlayStars> stars;
    // The newest replaced frame that measured the followed track, with its picture, when the
    // delivered frame does not measure that track itself.
    std::shared_ptr<const PreviewFrame> measurement;
    // The overlay generations (none for an overlay without one) of the replaced frames that came
    // after `measurement`, or of all of them without one; no value twice, and at most three, which
    // settle as much as every one of them would (a held crop survives them only when they all
    // name its own capture run).
    std::vector<std::optional<std::int64_t>> generations;

    bool empty() const { return !stars && !measurement && generations.empty(); }
};

// Gathers the carry of the frames a waiting frame replaces, in the order they arrived. The frames
// are those whose picture has not been decoded yet; the one kept as the measurement keeps its body
// until it is known to be needed.
class PreviewCarryBuilder {
public:
    using PictureDecoder = std::function<void(PreviewFrame& frame, QByteArrayView body)>;

    // `frame` (a frame, not yet decoded, with its body) gave way to a newer one.
    void replaced(PreviewFrame frame, PreviewBody body, const std::optional<std::string>& followed);
    // The carry for `shown`, the frame delivered in the end; the measurement is decoded with
    // `decode` only when `shown` does not measure the followed track itself. Starts over.
    PreviewCarry take(const PreviewFrame& shown, const std::optional<std::string>& followed,
                      const PictureDecoder& decode);
    void clear();

private:
    PreviewCarry carry_;
    std::optional<PreviewFrame> measurement_;
    PreviewBody measurementBody_;
};

} // namespace orvane::connection
