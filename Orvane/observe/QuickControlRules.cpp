/*
 * Turns the recording setting, the recorder's state and a scene's regions into the switches, texts
 * and colours the quick controls show. It keeps no state of its own: callers pass fresh values at
 * each refresh and copy the results into their widgets. The counting functions feed the text
 * function, which words the number.
 */
#include "observe/QuickControlRules.h"

#include "presentation/Labels.h"
#include "presentation/Theme.h"

namespace orvane::observe::QuickControlRules {

using presentation::Theme;

// A change in flight outranks a failure, and a failure outranks the known value; with none of the
// three, the status stays empty.
Recording recording(const app::AppliedSetting<bool>& setting, bool connected, bool readOnly) {
    Recording out;
    const bool writable = connected && !readOnly;
    const bool inFlight = setting.inFlight.has_value();
    out.switchEnabled = writable && !inFlight;
    // Without an effective value there is nothing to compare, so this stays off; draft true
    // against effective false turns it on.
    out.applyEnabled = writable && !inFlight && setting.effective && setting.draft != *setting.effective;
    if (inFlight) {
        out.status = "Aguardando confirmação do motor…";
        out.statusColor = Theme::cyan();
    } else if (setting.failure) {
        out.status = *setting.failure;
        out.statusColor = Theme::orange();
    } else if (setting.effective) {
        out.status = *setting.effective ? "Clipes habilitados no motor" : "Clipes desabilitados no motor";
        out.statusColor = Theme::textSecondary();
    }
    return out;
}

namespace {

bool isSky(const records::SceneRegion& region) {
    return region.kind.value_or("terrain") == "sky";
}

} // namespace

std::int64_t skyCount(const std::vector<records::SceneRegion>& regions) {
    std::int64_t n = 0;
    for (const auto& region : regions) {
        // An empty optional compares unequal to false, so a region with no `enabled` value is
        // counted.
        n += region.enabled != false && isSky(region) ? 1 : 0;
    }
    return n;
}

std::int64_t groundCount(const std::vector<records::SceneRegion>& regions) {
    std::int64_t n = 0;
    for (const auto& region : regions) {
        n += region.enabled != false && !isSky(region) ? 1 : 0;
    }
    return n;
}

presentation::StateLabel recorderState(const std::optional<records::EngineState>& state, bool current) {
    if (!current) {
        return {"Gravação: estado desconhecido.", Theme::gray()};
    }
    return presentation::Labels::recordingState(state && state->recording ? state->recording->state
                                                                          : std::nullopt);
}

std::string areaCountText(std::int64_t count) {
    if (count == 0) {
        return "nada marcado";
    }
    return std::to_string(count) + (count == 1 ? " área" : " áreas");
}

} // namespace orvane::observe::QuickControlRules
