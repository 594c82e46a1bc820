#pragma once
// The live picture: the newest preview frame and when it came, the pause, the stars and tracks drawn
// over it and the live crop of the followed track; with the transport (observe, capture, replay,
// preview) and the live-figure queries.

#include "app-model/LiveCrop.h"
#include "app-model/ObservedMembers.h"
#include "connection/PreviewFrame.h"
#include "platform/Clock.h"
#include "platform/Observed.h"
#include "records/OverlayStars.h"
#include "records/Track.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::connection {
class PreviewStream;
}

namespace orvane::app {

// The newest frame, told to its readers at every assignment, and beside it whether there is one,
// told only when that changes: a reader that asks only whether a picture is shown (a command's
// block reason) is not refreshed with every frame.
class LatestFrame : public AlwaysObserved<std::optional<connection::PreviewFrame>> {
public:
    explicit LatestFrame(platform::Observed<bool>& present)
        : present_(present) {}

    void set(std::optional<connection::PreviewFrame> frame) {
        const bool present = frame.has_value();
        AlwaysObserved::set(std::move(frame));
        present_.set(present);
    }
    LatestFrame& operator=(std::optional<connection::PreviewFrame> frame) {
        set(std::move(frame));
        return *this;
    }

private:
    platform::Observed<bool>& present_;
};

struct PictureState {
    platform::Observed<std::vector<records::Track>> liveTracks;
    // Whether `latestFrame` holds a frame; set by it alone.
    platform::Observed<bool> hasFrame{false};
    LatestFrame latestFrame{hasFrame};
    platform::Observed<bool> previewPaused{false};
    platform::Observed<std::optional<platform::WallTime>> lastFrameReceivedAt;
    platform::Observed<std::optional<records::OverlayStars>> lastStars;
    platform::Observed<std::optional<LiveCrop>> liveCrop;
    // The whole picture of the frame the crop comes from (shared, not copied); compared by identity.
    ComparedObserved<std::optional<QImage>> liveCropImage;
    // The track's box in that frame, in the overlay's pixel space.
    platform::Observed<std::optional<QRectF>> liveCropBox;
    platform::Observed<std::optional<QSizeF>> liveCropOverlaySize;
    platform::Observed<bool> liveCropStale{false};
};

class PictureOperations {
public:
    virtual void clearLiveCrop() = 0;
    // The live track whose profile the inspector shows.
    virtual std::optional<std::string> liveProfileTrackID() const = 0;
    // The held crop belongs to the current selection, endpoint generation, source and capture run.
    virtual bool liveCropMatchesSelection() const = 0;
    // Targets measured in the newest frame, while the engine renews its frames (none once the
    // link is down, the engine silent or its token refused).
    virtual std::int64_t measuredTargetCount() const = 0;
    // Frames per second the engine processes, while it captures.
    virtual std::optional<double> displayFpsProc() const = 0;
    // Age in seconds of the last captured frame: the engine's figure, grown by the time since its
    // state arrived while no event stream brings newer ones; without a capture record, the time
    // since the last preview frame. Read inside an observation scope, it wakes its reader every
    // second while it grows.
    virtual std::optional<double> lastFrameAge() const = 0;
    // While the link is up but the engine does not answer or refuses the token: the seconds since
    // the newest live picture arrived, which stands frozen on screen. None while the engine answers
    // the token or without a picture. Wakes its reader every second, as `lastFrameAge` does.
    virtual std::optional<double> frozenPictureAge() const = 0;
    virtual std::optional<std::string> previewTargetID() const = 0;
    virtual bool isObserving() const = 0;
    virtual bool isReplayPaused() const = 0;
    virtual bool isFastReplay() const = 0;
    virtual std::optional<double> replayDuration() const = 0;
    virtual std::optional<double> replayPosition() const = 0;
    virtual std::optional<std::string> previewActionBlockReason() const = 0;
    virtual std::optional<std::string> observeBlockReason() const = 0;
    virtual std::optional<std::string> replayPauseBlockReason() const = 0;
    virtual std::optional<std::string> replaySeekBlockReason() const = 0;
    virtual std::optional<std::string> markEventBlockReason() const = 0;
    virtual std::optional<std::string> previewPauseBlockReason() const = 0;
    virtual void startPreview() = 0;
    virtual void toggleObserving() = 0;
    virtual void stopCapture() = 0;
    virtual void togglePreviewPause() = 0;
    virtual void pauseReplay() = 0;
    virtual void resumeReplay() = 0;
    virtual void seekReplay(double seconds) = 0;
    virtual void markEvent() = 0;
    virtual void ackWake() = 0;
    virtual void activateSource(const std::string& sourceID, const std::string& replayMode,
                                double startOffsetS) = 0;

    // ---- What screens reach of the model's own workings
    // The live preview's stream client: told what the picture area shows, restarted on a new rate.
    virtual connection::PreviewStream& previewStream() = 0;

protected:
    ~PictureOperations() = default;
};

} // namespace orvane::app
