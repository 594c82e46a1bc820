/*
 * Builds the partial settings bodies for the recording switch and the detection tuning, and tells
 * whether a patch would change the settings held. The comparison encodes both sides to JSON and
 * looks for the patch's value inside the settings' value, so fields need no comparison code of
 * their own. The builders fill one section and attach it to an otherwise empty patch, which leaves
 * the other sections absent.
 */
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
        // A key the settings lack counts as a difference: {"a":1} is held by {"a":1,"b":2}, but
        // {"c":3} is not.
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
    // If either side fails to encode, the answer is false, so the patch counts as a change.
    return sent && kept && holds(*kept, *sent);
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

    // Tests presence, not value: a `protectSlowLights` of false or a `skyReserve` of 0 is still
    // something to send.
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
