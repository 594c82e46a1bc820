#pragma once
// The engine's running status in one record (GET /state and the stream message "state"): versions,
// uptime, the active source, one section each for capture, recording, storage, scene memory, analysis,
// the language-model provider, public context and detection, and the wake notice.

#include "records/AnalysisStatus.h"
#include "records/CaptureStatus.h"
#include "records/DetectionStatus.h"
#include "records/MemoryStatus.h"
#include "records/ProviderStatus.h"
#include "records/PublicContextStatus.h"
#include "records/RecordingStatus.h"
#include "records/StorageStatus.h"

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

// Present while an interruption of capture by the computer's sleep waits for acknowledgement.
struct WakeNotice {
    std::optional<std::string> at;
    std::optional<double> gapS;
};
BOOST_DESCRIBE_STRUCT(WakeNotice, (), (at, gapS))

struct EngineState {
    std::optional<std::string> apiVersion;
    std::optional<std::string> engineVersion;
    std::optional<double> uptimeS;
    std::optional<std::string> activeSourceId;
    std::optional<CaptureStatus> capture;
    std::optional<RecordingStatus> recording;
    std::optional<StorageStatus> storage;
    std::optional<MemoryStatus> memory;
    std::optional<AnalysisStatus> analysis;
    std::optional<ProviderStatus> provider;
    std::optional<PublicContextStatus> publicContext;
    std::optional<std::int64_t> activeTracks;
    std::optional<std::int64_t> activeEvents;
    std::optional<WakeNotice> wakeNotice;
    std::optional<DetectionStatus> detection;
};
BOOST_DESCRIBE_STRUCT(EngineState, (),
                      (apiVersion, engineVersion, uptimeS, activeSourceId, capture, recording, storage,
                       memory, analysis, provider, publicContext, activeTracks, activeEvents, wakeNotice,
                       detection))

// Whether a new state shows another picture than the held one, so that everything bound to the previous
// picture must be reset: the active source changed (no held state counts as no active source), or the
// held capture carries a generation and the new one's differs or is absent. A held capture without a
// generation never counts as a restart.
bool pictureChanged(const std::optional<EngineState>& held, const EngineState& next);

} // namespace orvane::records
