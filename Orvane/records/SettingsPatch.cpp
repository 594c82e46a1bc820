#include "records/SettingsPatch.h"

#include "records/Coding.h"

#include <boost/json/value.hpp>

namespace orvane::records {

namespace {

// Every member of `part`, down through its objects, is in `whole` with the same value. Lists and
// other values are compared whole.
bool holds(const boost::json::value& whole, const boost::json::value& part) {
    if (!part.is_object() || !whole.is_object()) {
        return whole == part;
    }
    const boost::json::object& within = whole.get_object();
    for (const auto& [key, value] : part.get_object()) {
        const boost::json::value* found = within.if_contains(key);
        if (found == nullptr || !holds(*found, value)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool changesNothing(const SettingsPatch& patch, const EngineSettings& held) {
    const EncodeResult<boost::json::value> sent = encodeValue(patch);
    const EncodeResult<boost::json::value> kept = encodeValue(held);
    return sent && kept && holds(*kept, *sent);
}

SettingsPatch monitoringPatch(const MonitoringPatchValues& values) {
    ClipPolicySettings clipPolicy;
    clipPolicy.enabled = values.clipPolicyEnabled;
    clipPolicy.minNetDisplacementPx = values.minNetDisplacementPx;
    clipPolicy.minPathNetDisplacementPx = values.minPathNetDisplacementPx;
    clipPolicy.recordTransients = values.recordTransients;
    clipPolicy.recordNewStaticLights = values.recordNewStaticLights;
    clipPolicy.lateStartEnabled = values.lateStartEnabled;

    ContinuousSettings continuous;
    continuous.enabled = values.continuousEnabled;
    continuous.retentionHours = values.retentionHours;
    continuous.maxMb = values.continuousMaxMb;

    RecordingSettings recording;
    recording.enabled = values.recordingEnabled;
    recording.preRollS = values.preRollS;
    recording.postRollS = values.postRollS;
    recording.clipPolicy = clipPolicy;
    recording.continuous = continuous;

    DetectionSettings detection;
    detection.minTrackDurationS = values.minTrackDurationS;
    detection.protectSlowLights = values.protectSlowLights;

    ServerSettings server;
    server.lanMode = values.lanMode;
    server.bindHost = values.bindHost;
    server.port = values.port;

    SettingsPatch patch;
    patch.recording = recording;
    patch.detection = detection;
    patch.server = server;
    return patch;
}

SettingsPatch alertsPatch(bool sound, const std::string& narrator, const std::string& narratorFrequency) {
    AlertSettings alerts;
    alerts.sound = sound;
    alerts.narrator = narrator;
    alerts.narratorFrequency = narratorFrequency;
    SettingsPatch patch;
    patch.alerts = alerts;
    return patch;
}

SettingsPatch storagePatch(double budgetMb, double minFreeMb, bool pruneWorstFirst, bool autoPruneEvents) {
    StorageSettings storage;
    storage.budgetMb = budgetMb;
    storage.minFreeMb = minFreeMb;
    storage.pruneWorstFirst = pruneWorstFirst;
    storage.autoPruneEvents = autoPruneEvents;
    SettingsPatch patch;
    patch.storage = storage;
    return patch;
}

SettingsPatch publicContextPatch(const PublicContextPatchValues& values) {
    PublicContextSettings publicContext;
    publicContext.enabled = values.enabled;
    publicContext.adsbEnabled = values.adsbEnabled;
    publicContext.satellitesEnabled = values.satellitesEnabled;
    publicContext.shareSiteCoordinates = values.shareSiteCoordinates;
    publicContext.shareCoarseArea = values.shareCoarseArea;
    publicContext.autoContext = values.autoContext;
    SettingsPatch patch;
    patch.publicContext = publicContext;
    return patch;
}

SettingsPatch recordingSwitchPatch(bool enabled) {
    RecordingSettings recording;
    recording.enabled = enabled;
    SettingsPatch patch;
    patch.recording = recording;
    return patch;
}

std::optional<SettingsPatch> detectionTuningPatch(const DetectionTuningChanges& changes,
                                                  bool groundTuningAvailable) {
    DetectionSettings detection;
    if (groundTuningAvailable)
        detection.floorGround = changes.floorGround;
    detection.skyReserve = changes.skyReserve;
    detection.minTrackDurationS = changes.minTrackDurationS;
    detection.maxGapS = changes.maxGapS;
    detection.momentSilenceS = changes.momentSilenceS;
    detection.protectSlowLights = changes.protectSlowLights;
    detection.detectFixedPoints = changes.detectFixedPoints;
    detection.detectDarkObjects = changes.detectDarkObjects;

    const bool anything = detection.floorGround || detection.skyReserve || detection.minTrackDurationS ||
                          detection.maxGapS || detection.momentSilenceS || detection.protectSlowLights ||
                          detection.detectFixedPoints || detection.detectDarkObjects;
    if (!anything)
        return std::nullopt;
    SettingsPatch patch;
    patch.detection = detection;
    return patch;
}

} // namespace orvane::records
