#pragma once
// The texts and decisions of the observe screen's top bar, as pure functions of what the screen
// reads of the model: the media clock, the source picker's selection and what a choice does, the
// capture label, the badge of the "Áreas" button and the scoreboard's readouts.

#include "app-model/AppModelTypes.h"
#include "connection/PreviewFrame.h"
#include "presentation/Labels.h"
#include "records/Declarations.h"
#include "records/EngineState.h"
#include "records/Scene.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::observe::ObserveRules {

// A media time in seconds as "mm:ss", minutes not carried into hours ("62:05"); "--:--" for a
// negative, infinite or not-a-number value. Times too large for whole seconds read "--:--" too.
std::string mediaClock(double seconds);

// The value the source picker shows: the engine's active source, else the operator's last choice,
// else the empty value ("Nenhuma fonte").
std::string pickerSelection(const std::optional<records::EngineState>& state,
                            const std::optional<std::string>& selectedSourceID);

// The option text of a source: its label when present and not empty, else its id.
std::string sourceOptionText(const records::Source& source);

// What is said once the engine uses the source the operator chose: "Fonte ativa: " and its option text.
std::string sourceActiveText(const records::Source& source);

// What choosing `value` in the picker does.
struct PickerChoice {
    bool setSelection = false; // `selectedSourceID` becomes the value
    bool activate = false;     // the value is activated in real time from the start
    // A read-only processor takes no activation: the operator is told why the camera stays.
    bool warnReadOnly = false;
};
PickerChoice pickerChoice(const std::string& value, const std::optional<records::EngineState>& state,
                          bool connected, bool readOnly);

// The badge of the "Áreas" button: the number of regions of the current scene, enabled or not;
// nothing without a current scene, for a scene not loaded or a scene without regions.
std::optional<std::int64_t> areasCount(const std::optional<std::string>& currentSceneID,
                                       const std::map<std::string, records::Scene>& scenesByID);

// The capture as the model knows it: the engine's capture state while the link is up; otherwise
// what the link is doing, since a state kept from a link that is down is no news of the engine.
// A linked engine that refuses the profile's token (`tokenRefused`), or that does not answer
// (`answering` false), is said to be so, refusal first: its last state is old.
presentation::StateLabel knownCaptureLabel(app::Connection::Kind link,
                                           const std::optional<records::EngineState>& state,
                                           bool answering = true, bool tokenRefused = false);

// The active-track badge ("1 TRILHA", "2 TRILHAS") and its accessibility label.
std::string trackBadgeText(std::int64_t count);
std::string trackBadgeAccessibility(std::int64_t count);

// The scoreboard's readouts; each one absent while its condition does not hold.
struct Scoreboard {
    std::optional<std::int64_t> measuredTracks;
    std::optional<std::string> fps;        // "29,8 q/s"
    std::optional<std::string> frame;      // "Q812"
    std::optional<std::string> mediaClock; // "01:01"
};
Scoreboard scoreboard(std::int64_t measuredTargetCount, std::optional<double> displayFpsProc,
                      const std::optional<connection::PreviewFrame>& latestFrame);

} // namespace orvane::observe::ObserveRules
