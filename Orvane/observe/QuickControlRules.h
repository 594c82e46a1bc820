#pragma once
// The recording switch's applied state and the scene-areas summary of the quick controls, as pure
// functions of the model's values.

#include "app-model/AppliedSetting.h"
#include "presentation/Labels.h"
#include "records/EngineState.h"
#include "records/SceneRegion.h"

#include <QColor>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::observe::QuickControlRules {

// The recording switch: whether it and "Aplicar" take input, and the status line under it.
struct Recording {
    bool switchEnabled = false;
    bool applyEnabled = false;
    std::optional<std::string> status; // none before the engine's value is known
    QColor statusColor;
};
Recording recording(const app::AppliedSetting<bool>& setting, bool connected, bool readOnly);

// The recorder's state beside the switch: the engine's word while it answers and accepts the
// profile (`current`); otherwise unknown, since what it last said may no longer hold.
presentation::StateLabel recorderState(const std::optional<records::EngineState>& state, bool current);

// Regions that count: enabled (absent counts as enabled); a region without a kind is ground.
std::int64_t skyCount(const std::vector<records::SceneRegion>& regions);
std::int64_t groundCount(const std::vector<records::SceneRegion>& regions);
// "nada marcado", "1 área", "3 áreas".
std::string areaCountText(std::int64_t count);

} // namespace orvane::observe::QuickControlRules
