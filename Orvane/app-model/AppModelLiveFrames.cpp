#include "app-model/AppModel.h"
#include "records/Equality.h"
#include "records/OverlayPayload.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orvane::app {

namespace {

std::optional<std::string> activeSourceOf(const std::optional<records::EngineState>& state) {
    return state ? state->activeSourceId : std::nullopt;
}

std::optional<std::int64_t> captureGenerationOf(const std::optional<records::EngineState>& state) {
    if (state && state->capture) {
        return state->capture->generation;
    }
    return std::nullopt;
}

// A held crop stays only while it belongs to the followed track, the engine's active source, the
// current endpoint generation and the capture run of the frame at hand; otherwise it is cleared.
void keepLiveCropOnlyIfCurrent(AppModel& model, const std::string& trackID,
                               const std::optional<std::int64_t>& captureGeneration) {
    const std::optional<LiveCrop>& held = model.picture.liveCrop.peek();
    if (!held) {
        return;
    }
    const connection::EndpointGeneration& endpoint = model.epochs.current;
    const bool stillValid = held->trackID == trackID &&
                            held->sourceID == activeSourceOf(model.link.state.peek()) &&
                            held->profileID == endpoint.profileID && held->generation == endpoint.counter &&
                            held->captureGeneration == captureGeneration;
    if (!stillValid) {
        model.clearLiveCrop();
    }
}

} // namespace

void AppModel::handleFrame(const connection::PreviewFrame& frame, const connection::PreviewCarry& carried) {
    if (!frame.remade) {
        noteStreamActivity(); // a picture made again says nothing of the engine
    }
    if (picture.previewPaused.peek()) {
        return;
    }
    if (frame.seq < 0) {
        return;
    }
    // First what the frames replaced on the way would have left behind, had each come.
    if (carried.stars) {
        picture.lastStars.set(*carried.stars);
    }
    if (carried.measurement) {
        updateLiveCrop(*carried.measurement);
    }
    if (const std::optional<std::string> trackID = liveProfileTrackID()) {
        for (const std::optional<std::int64_t>& generation : carried.generations) {
            keepLiveCropOnlyIfCurrent(*this, *trackID,
                                      generation ? generation : captureGenerationOf(link.state.peek()));
        }
    }

    picture.latestFrame.set(frame);
    picture.lastFrameReceivedAt.set(frame.receivedAt);
    if (frame.overlay && frame.overlay->stars) {
        picture.lastStars.set(*frame.overlay->stars);
    }
    updateLiveCrop(frame);
}

void AppModel::updateLiveCrop(const connection::PreviewFrame& frame) {
    const std::optional<std::string> trackID = liveProfileTrackID();
    // The preview carries a replaced frame's measurement of this track along.
    preview.follow(trackID);
    if (!trackID) {
        return;
    }

    const std::optional<records::EngineState>& engine = link.state.peek();
    const std::optional<std::string> sourceID = activeSourceOf(engine);
    const std::optional<std::int64_t> captureGeneration =
        frame.overlay && frame.overlay->generation ? frame.overlay->generation : captureGenerationOf(engine);
    const connection::EndpointGeneration& endpoint = epochs.current;

    keepLiveCropOnlyIfCurrent(*this, *trackID, captureGeneration);

    const auto takeNewCrop = [&]() -> bool {
        if (!frame.image) {
            return false;
        }
        const records::OverlayTrack* found = connection::measuredTrack(frame.overlay, frame.seq, *trackID);
        if (found == nullptr) {
            return false;
        }
        const records::OverlayTrack& measured = *found;
        const records::OverlayPayload& overlay = *frame.overlay;

        LiveCrop crop;
        crop.trackID = *trackID;
        crop.sourceID = sourceID;
        crop.profileID = endpoint.profileID;
        crop.generation = endpoint.counter;
        crop.captureGeneration = captureGeneration;
        crop.track = track(*trackID);
        crop.overlayTrack = measured;
        crop.frameSeq = frame.seq;
        crop.mediaPts = frame.mediaPts;
        crop.receivedAt = frame.receivedAt;
        picture.liveCrop.set(std::move(crop));
        picture.liveCropImage.set(frame.detailedImage());
        // The overlay gives the centre of the track's box.
        const double w = *measured.w;
        const double h = *measured.h;
        picture.liveCropBox.set(QRectF(*measured.x - w * 0.5, *measured.y - h * 0.5, w, h));
        picture.liveCropOverlaySize.set(QSizeF(*overlay.w, *overlay.h));
        picture.liveCropStale.set(false);
        return true;
    };

    if (!takeNewCrop()) {
        // A held crop stays on screen as the last observation of the track.
        picture.liveCropStale.set(picture.liveCrop.peek().has_value());
    }
}

void AppModel::clearLiveCrop() {
    picture.liveCrop.set(std::nullopt);
    picture.liveCropImage.set(std::nullopt);
    picture.liveCropBox.set(std::nullopt);
    picture.liveCropOverlaySize.set(std::nullopt);
    picture.liveCropStale.set(false);
}

std::optional<std::string> AppModel::liveProfileTrackID() const {
    const Selection& current = navigation.selection.get();
    switch (current.kind()) {
    case Selection::Kind::track:
        return current.trackID();
    case Selection::Kind::event: {
        const std::optional<records::Event> selected = event(current.eventID());
        if (!selected) {
            return std::nullopt;
        }
        if (selected->primaryTrackId) {
            return selected->primaryTrackId;
        }
        if (selected->trackIds && !selected->trackIds->empty()) {
            return selected->trackIds->front();
        }
        return std::nullopt;
    }
    case Selection::Kind::none:
        break;
    }
    return std::nullopt;
}

bool AppModel::liveCropMatchesSelection() const {
    const std::optional<LiveCrop>& held = picture.liveCrop.get();
    const std::optional<std::string> trackID = liveProfileTrackID();
    if (!held || !trackID || held->trackID != *trackID) {
        return false;
    }
    const std::optional<records::EngineState>& engine = link.state.get();
    if (held->sourceID != activeSourceOf(engine)) {
        return false;
    }
    if (held->profileID != epochs.current.profileID || held->generation != epochs.current.counter) {
        return false;
    }
    const std::optional<std::int64_t> engineGeneration = captureGenerationOf(engine);
    return !engineGeneration || held->captureGeneration == engineGeneration;
}

bool AppModel::liveFiguresRenewed() const {
    // The link is down, the engine is silent or it refuses the token: what it last said is no
    // longer its current figure.
    return link.connection.get().isConnected() && !link.engineNotAnswering.get() &&
           link.processorStatus.get() != ProcessorStatus::unauthorized();
}

std::int64_t AppModel::measuredTargetCount() const {
    // The last picture stays on screen, but its tracks are not counted as the sky's now.
    if (!liveFiguresRenewed()) {
        return 0;
    }
    const std::optional<connection::PreviewFrame>& frame = picture.latestFrame.get();
    if (!frame || frame->seq < 0 || !frame->overlay || !frame->overlay->tracks) {
        return 0;
    }
    return std::count_if(frame->overlay->tracks->begin(), frame->overlay->tracks->end(),
                         [](const records::OverlayTrack& t) {
                             return records::classifyOverlayTrack(t) == records::OverlayTrackClass::measured;
                         });
}

std::optional<double> AppModel::displayFpsProc() const {
    const std::optional<records::EngineState>& engine = link.state.get();
    if (!engine || !engine->capture) {
        return std::nullopt;
    }
    // A figure the engine no longer renews is not shown as its current rate, nor one of a capture
    // that stopped.
    if (!liveFiguresRenewed() || records::isStopped(engine->capture)) {
        return std::nullopt;
    }
    return engine->capture->fpsProc;
}

std::optional<double> AppModel::lastFrameAge() const {
    const std::optional<records::EngineState>& engine = link.state.get();
    if (engine && engine->capture) {
        const std::optional<double> reported = engine->capture->lastFrameAgeS;
        // While the event stream is up, states keep coming and the engine's figure is current.
        // Without it the figure is as old as the state that brought it, and grows from there.
        if (!reported || (link.sseConnected.get() && !link.engineNotAnswering.get()) || !stateAssignedAt) {
            return reported;
        }
        link.ageTick.get();
        return *reported + std::chrono::duration<double>(clock_.monotonicNow() - *stateAssignedAt).count();
    }
    if (const std::optional<platform::WallTime>& received = picture.lastFrameReceivedAt.get()) {
        link.ageTick.get();
        return std::chrono::duration<double>(clock_.now() - *received).count();
    }
    return std::nullopt;
}

std::optional<double> AppModel::frozenPictureAge() const {
    // A refused token stops the pictures as surely as a silent engine does.
    const bool stopped =
        link.engineNotAnswering.get() || link.processorStatus.get() == ProcessorStatus::unauthorized();
    if (!link.connection.get().isConnected() || !stopped || !picture.hasFrame.get()) {
        return std::nullopt;
    }
    const std::optional<platform::WallTime>& received = picture.lastFrameReceivedAt.get();
    if (!received) {
        return std::nullopt;
    }
    link.ageTick.get();
    return std::max(0.0, std::chrono::duration<double>(clock_.now() - *received).count());
}

} // namespace orvane::app
