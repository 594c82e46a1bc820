#pragma once
// The body of PUT /settings: a partial update that carries only the sections and fields one save action
// changes. The engine leaves everything a patch does not carry as it was and answers with its complete
// settings. The builders below are the only way the application makes one, so that each action sends
// exactly its own fields and never an empty section.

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

// The monitoring tab: every field on every save, changed or not.
struct MonitoringPatchValues {
    bool recordingEnabled = false;
    double preRollS = 0;
    double postRollS = 0;
    bool clipPolicyEnabled = false;
    double minNetDisplacementPx = 0;
    double minPathNetDisplacementPx = 0;
    bool recordTransients = false;
    bool recordNewStaticLights = false;
    bool lateStartEnabled = false;
    bool continuousEnabled = false;
    double retentionHours = 0;
    double continuousMaxMb = 0;
    double minTrackDurationS = 0;
    bool protectSlowLights = false;
    bool lanMode = false;
    std::string bindHost; // an empty address is sent as an empty string
    std::int64_t port = 0;
};
SettingsPatch monitoringPatch(const MonitoringPatchValues& values);

// The alerts tab. Narrator values outside those offered are sent back as received.
SettingsPatch alertsPatch(bool sound, const std::string& narrator, const std::string& narratorFrequency);

// The storage tab.
SettingsPatch storagePatch(double budgetMb, double minFreeMb, bool pruneWorstFirst, bool autoPruneEvents);

// The intelligence tab's public-context save: all six switches.
struct PublicContextPatchValues {
    bool enabled = false;
    bool adsbEnabled = false;
    bool satellitesEnabled = false;
    bool shareSiteCoordinates = false;
    bool shareCoarseArea = false;
    bool autoContext = false;
};
SettingsPatch publicContextPatch(const PublicContextPatchValues& values);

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

} // namespace orvane::records
