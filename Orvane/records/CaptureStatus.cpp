/*
 * Derives what the capture allows from its optional state, replay mode and paused flag, with a
 * missing capture treated like a missing state.
 */
#include "records/CaptureStatus.h"

#include <cmath>

namespace orvane::records {

namespace {
std::optional<std::string> stateOf(const std::optional<CaptureStatus>& capture) {
    return capture ? capture->state : std::nullopt;
}
} // namespace

bool isObserving(const std::optional<CaptureStatus>& capture) {
    const auto state = stateOf(capture);
    return state == "live" || state == "replaying";
}

bool isStopped(const std::optional<CaptureStatus>& capture) {
    const auto state = stateOf(capture);
    // A state named neither here nor in isObserving is neither stopped nor observing.
    return !state || state == "ended" || state == "error" || state == "idle" || state == "paused";
}

bool isReplayPaused(const std::optional<CaptureStatus>& capture) {
    // The flag can hold while the state is still "replaying", so a paused replay may also count as
    // observing.
    return stateOf(capture) == "paused" || (capture && capture->paused == true);
}

bool isFastReplay(const std::optional<CaptureStatus>& capture) {
    // A matching state implies that `capture` is present.
    return stateOf(capture) == "replaying" && capture->replayMode == "fast";
}

std::string seekReplayMode(const std::optional<CaptureStatus>& capture) {
    return capture && capture->replayMode == "fast" ? "fast" : "realtime";
}

bool replayControlsOffered(const std::optional<std::string>& activeSourceKind,
                           const std::optional<CaptureStatus>& capture) {
    const auto state = stateOf(capture);
    return activeSourceKind == "file" && (state == "replaying" || state == "paused");
}

bool markingAllowed(const std::optional<CaptureStatus>& capture, std::optional<double> frameAgeS) {
    if (isReplayPaused(capture))
        return false;
    // An age of 10.0 passes and 10.1 does not; an absent, NaN or infinite age refuses marking.
    return isObserving(capture) && frameAgeS && std::isfinite(*frameAgeS) && *frameAgeS <= 10.0;
}

} // namespace orvane::records
