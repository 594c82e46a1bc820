#pragma once
// The capture section of the engine state: what the capture of the active source is doing now, and the
// tests the application makes of it.

#include "records/SourceDevice.h"
#include "records/TimeCalibrationState.h"
#include "records/TimeRef.h"

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct CaptureStatus {
    // Counts the capture runs of the active source; changes when capture restarts.
    std::optional<std::int64_t> generation;
    // "idle", "connecting", "live", "replaying", "paused", "ended", "reconnecting", "error",
    // "interrupted_sleep"; any other value is the engine's.
    std::optional<std::string> state;
    // "fast" or "realtime".
    std::optional<std::string> replayMode;
    std::optional<double> fpsIn;
    std::optional<double> fpsProc;
    std::optional<TimeRef> lastFrame;
    std::optional<double> lastFrameAgeS;
    std::optional<std::int64_t> framesTotal;
    std::optional<std::int64_t> framesDropped;
    std::optional<std::int64_t> reconnects;
    std::optional<std::string> message;
    std::optional<std::vector<std::string>> limitations;
    std::optional<TimeCalibrationState> timeCalibration;
    std::optional<std::string> errorCode;
    std::optional<SourceDevice> device;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<bool> paused;
    std::optional<double> mediaDurationS;
    std::optional<double> mediaPositionS;
};
BOOST_DESCRIBE_STRUCT(CaptureStatus, (),
                      (generation, state, replayMode, fpsIn, fpsProc, lastFrame, lastFrameAgeS, framesTotal,
                       framesDropped, reconnects, message, limitations, timeCalibration, errorCode, device,
                       width, height, paused, mediaDurationS, mediaPositionS))

// The capture tests. A missing capture section counts as one with every field absent.

// "live" or "replaying". This is also when the local engine keeps the computer awake.
bool isObserving(const std::optional<CaptureStatus>& capture);
// Absent, "ended", "error", "idle" or "paused". A value outside the known ones is neither observing nor
// stopped.
bool isStopped(const std::optional<CaptureStatus>& capture);
// "paused", or `paused` true whatever the state.
bool isReplayPaused(const std::optional<CaptureStatus>& capture);
// "replaying" with `replayMode` "fast".
bool isFastReplay(const std::optional<CaptureStatus>& capture);
// The replay mode a seek asks for: "fast" when `replayMode` is "fast", else "realtime".
std::string seekReplayMode(const std::optional<CaptureStatus>& capture);
// Replay pause and resume are offered for a "file" source whose capture is "replaying" or "paused".
bool replayControlsOffered(const std::optional<std::string>& activeSourceKind,
                           const std::optional<CaptureStatus>& capture);
// Marking an event is refused while the replay is paused; otherwise it needs an observing capture and a
// known frame age of at most 10 seconds.
bool markingAllowed(const std::optional<CaptureStatus>& capture, std::optional<double> frameAgeS);

} // namespace orvane::records
