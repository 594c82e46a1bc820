#include "app-model/AppModel.h"
#include "records/OverlayPayload.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orvane::app {

namespace {

bool finite(const std::optional<double>& value) {
    return value && std::isfinite(*value);
}

std::optional<std::string> activeSourceOf(const std::optional<records::EngineState>& state) {
    return state ? state->activeSourceId : std::nullopt;
}

std::optional<std::int64_t> captureGenerationOf(const std::optional<records::EngineState>& state) {
    if (state && state->capture) {
        return state->capture->generation;
    }
    return std::nullopt;
}

} // namespace

void AppModel::handleFrame(const connection::PreviewFrame& frame) {
    if (previewPaused.peek()) {
        return;
    }
    if (frame.seq < 0) {
        return;
    }
    latestFrame.set(frame);
    lastFrameReceivedAt.set(frame.receivedAt);
    if (frame.overlay && frame.overlay->stars) {
        lastStars.set(*frame.overlay->stars);
    }
    updateLiveCrop(frame);
}

void AppModel::updateLiveCrop(const connection::PreviewFrame& frame) {
    const std::optional<std::string> trackID = liveProfileTrackID();
    if (!trackID) {
        return;
    }

    const std::optional<records::EngineState>& engine = state.peek();
    const std::optional<std::string> sourceID = activeSourceOf(engine);
    const std::optional<std::int64_t> captureGeneration =
        frame.overlay && frame.overlay->generation ? frame.overlay->generation : captureGenerationOf(engine);
    const connection::EndpointGeneration& endpoint = epochs.current;

    if (const std::optional<LiveCrop>& held = liveCrop.peek()) {
        const bool stillValid = held->trackID == *trackID && held->sourceID == sourceID &&
                                held->profileID == endpoint.profileID &&
                                held->generation == endpoint.counter &&
                                held->captureGeneration == captureGeneration;
        if (!stillValid) {
            clearLiveCrop();
        }
    }

    const auto takeNewCrop = [&]() -> bool {
        const std::optional<records::OverlayPayload>& overlay = frame.overlay;
        if (!overlay || !overlay->tracks || !records::hasPixelSpace(*overlay)) {
            return false;
        }
        if (!frame.image) {
            return false;
        }
        const auto found = std::find_if(overlay->tracks->begin(), overlay->tracks->end(),
                                        [&](const records::OverlayTrack& t) { return t.id == *trackID; });
        if (found == overlay->tracks->end()) {
            return false;
        }
        const records::OverlayTrack& measured = *found;
        if (measured.observedThisFrame != true) {
            return false;
        }
        if (measured.frameSeq != frame.seq) {
            return false;
        }
        if (!finite(measured.x) || !finite(measured.y) || !finite(measured.w) || !finite(measured.h) ||
            !(*measured.w > 0.0) || !(*measured.h > 0.0)) {
            return false;
        }
        if (!finite(overlay->w) || !finite(overlay->h)) {
            return false;
        }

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
        liveCrop.set(std::move(crop));
        liveCropImage.set(frame.image);
        // The overlay gives the centre of the track's box.
        const double w = *measured.w;
        const double h = *measured.h;
        liveCropBox.set(QRectF(*measured.x - w * 0.5, *measured.y - h * 0.5, w, h));
        liveCropOverlaySize.set(QSizeF(*overlay->w, *overlay->h));
        liveCropStale.set(false);
        return true;
    };

    if (!takeNewCrop()) {
        // A held crop stays on screen as the last observation of the track.
        liveCropStale.set(liveCrop.peek().has_value());
    }
}

void AppModel::clearLiveCrop() {
    liveCrop.set(std::nullopt);
    liveCropImage.set(std::nullopt);
    liveCropBox.set(std::nullopt);
    liveCropOverlaySize.set(std::nullopt);
    liveCropStale.set(false);
}

std::optional<std::string> AppModel::liveProfileTrackID() const {
    const Selection& current = selection.get();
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
    const std::optional<LiveCrop>& held = liveCrop.get();
    const std::optional<std::string> trackID = liveProfileTrackID();
    if (!held || !trackID || held->trackID != *trackID) {
        return false;
    }
    const std::optional<records::EngineState>& engine = state.get();
    if (held->sourceID != activeSourceOf(engine)) {
        return false;
    }
    if (held->profileID != epochs.current.profileID || held->generation != epochs.current.counter) {
        return false;
    }
    const std::optional<std::int64_t> engineGeneration = captureGenerationOf(engine);
    return !engineGeneration || held->captureGeneration == engineGeneration;
}

std::int64_t AppModel::measuredTargetCount() const {
    const std::optional<connection::PreviewFrame>& frame = latestFrame.get();
    if (!frame || frame->seq < 0 || !frame->overlay || !frame->overlay->tracks) {
        return 0;
    }
    return std::count_if(frame->overlay->tracks->begin(), frame->overlay->tracks->end(),
                         [](const records::OverlayTrack& t) {
                             return records::classifyOverlayTrack(t) == records::OverlayTrackClass::measured;
                         });
}

std::optional<double> AppModel::displayFpsProc() const {
    const std::optional<records::EngineState>& engine = state.get();
    if (!engine || !engine->capture) {
        return std::nullopt;
    }
    if (records::isStopped(engine->capture)) {
        return std::nullopt;
    }
    return engine->capture->fpsProc;
}

std::optional<double> AppModel::lastFrameAge() const {
    const std::optional<records::EngineState>& engine = state.get();
    if (engine && engine->capture) {
        return engine->capture->lastFrameAgeS;
    }
    if (const std::optional<platform::WallTime>& received = lastFrameReceivedAt.get()) {
        return std::chrono::duration<double>(clock_.now() - *received).count();
    }
    return std::nullopt;
}

} // namespace orvane::app
