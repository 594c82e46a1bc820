#include "app-model/AppModel.h"

namespace orvane::app {

SettingScope AppModel::currentScope() const {
    const std::optional<records::EngineState>& engine = state.peek();
    return SettingScope{epochs.current.profileID, epochs.current.counter,
                        engine ? engine->activeSourceId : std::nullopt};
}

void AppModel::syncAppliedSettings() {
    endStaleSettingFlights();
    const std::optional<records::EngineSettings>& settings = engineSettings.peek();
    std::optional<bool> enabled;
    if (settings && settings->recording) {
        enabled = settings->recording->enabled;
    }
    recordingEnabled.mutate([&](AppliedSetting<bool>& setting) { setting.observe(enabled); });
}

void AppModel::editRecordingEnabled(bool enabled) {
    endStaleSettingFlights();
    recordingEnabled.mutate([&](AppliedSetting<bool>& setting) { setting.edit(enabled); });
}

void AppModel::endStaleSettingFlights() {
    const SettingScope current = currentScope();
    const std::optional<SettingScope>& flight = recordingEnabled.peek().inFlight;
    if (flight && *flight != current) {
        recordingEnabled.mutate([&](AppliedSetting<bool>& setting) { setting.endStaleFlight(current); });
    }
}

} // namespace orvane::app
