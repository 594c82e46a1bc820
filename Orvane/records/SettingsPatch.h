#pragma once
// The body of PUT /settings: a partial update that carries only the sections and fields one save action
// changes. The engine leaves everything a patch does not carry as it was and answers with its complete
// settings. The settings tabs write theirs from their fields' table, every field of the tab on every
// save; the builders below make the others, so that each action sends exactly its own fields and
// never an empty section.

#include "records/EngineSettings.h"

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

// Never compared or hashed; the provider travels through its own endpoint.
struct SettingsPatch {
    std::optional<StorageSettings> storage;
    std::optional<RecordingSettings> recording;
    std::optional<DetectionSettings> detection;
    std::optional<PublicContextSettings> publicContext;
    std::optional<AlertSettings> alerts;
    std::optional<ServerSettings> server;

    using Wrapper = void;
};
BOOST_DESCRIBE_STRUCT(SettingsPatch, (), (storage, recording, detection, publicContext, alerts, server))

// The live screen's recording switch.
SettingsPatch recordingSwitchPatch(bool enabled);

// The detection tuning: only the fields that changed (already clamped by the tuning draft).
struct DetectionTuningChanges {
    std::optional<double> floorGround;
    std::optional<std::int64_t> skyReserve;
    std::optional<double> minTrackDurationS;
    std::optional<double> maxGapS;
    std::optional<double> momentSilenceS;
    std::optional<bool> protectSlowLights;
    std::optional<bool> detectFixedPoints;
    std::optional<bool> detectDarkObjects;
};
// A changed ground floor is left out unless ground tuning is available. Nothing to send gives no patch.
std::optional<SettingsPatch> detectionTuningPatch(const DetectionTuningChanges& changes,
                                                  bool groundTuningAvailable);

// Whether a patch would leave the engine's settings, `held`, as they are: every field it carries
// holds that value already. A patch that cannot be written, or a field the engine did not tell,
// counts as a change.
bool changesNothing(const SettingsPatch& patch, const EngineSettings& held);

} // namespace orvane::records
