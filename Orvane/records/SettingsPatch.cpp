#include "records/SettingsPatch.h"

namespace orvane::records {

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
