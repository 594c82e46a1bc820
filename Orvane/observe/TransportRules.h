#pragma once
// The bottom bar of the observe screen as pure functions: which transport the active source gets,
// the label, symbol, enabled state, help and accessibility text of every control, the replay time
// group, and the timeline's drag, which reaches the engine only once, on release.

#include <optional>
#include <set>
#include <string>

namespace orvane::observe::TransportRules {

// What the transport reads of the model.
struct Inputs {
    std::optional<std::string> activeSourceKind; // `kind` of `StationOperations::activeSource`
    bool hasActiveSource = false;
    bool isObserving = false;
    bool previewPaused = false;
    bool isReplayPaused = false;
    bool markBusy = false; // "mark" is among the busy keys
    std::optional<double> replayDuration;
    std::optional<double> replayPosition;
    // What the engine captures cannot be known now: it is not linked, does not answer, or refuses
    // the profile's token.
    bool captureUnknown = false;
    std::optional<std::string> previewActionBlockReason;
    std::optional<std::string> observeBlockReason;
    std::optional<std::string> previewPauseBlockReason;
    std::optional<std::string> markEventBlockReason;
    std::optional<std::string> replayPauseBlockReason;
    std::optional<std::string> replaySeekBlockReason;
};

enum class Kind { live, replay };
// The replay transport exactly for an active source of kind "file".
Kind kind(const Inputs& in);
// The hint beside the transport: what a seek does, or that the capture goes on while the picture
// pauses (only while that can be known: else the capture's unknown state).
std::string hint(const Inputs& in);
inline constexpr const char* captureUnknownHint = "Captura: estado desconhecido.";

enum class Action { startPreview, toggleObserving, togglePreviewPause, markEvent, pauseReplay, resumeReplay };

struct Button {
    std::string label;
    std::string symbol;
    bool prominent = false;
    bool enabled = true;
    std::string help;
    std::string accessibility;
    Action action = Action::markEvent;
    bool operator==(const Button&) const = default;
};

// The four live buttons in order: preview, observe or stop, pause or resume the picture, mark.
Button previewButton(const Inputs& in);
Button observeButton(const Inputs& in);
Button previewPauseButton(const Inputs& in);
Button liveMarkButton(const Inputs& in);
// The replay's pause or resume button and its mark button.
Button replayPauseButton(const Inputs& in);
Button replayMarkButton(const Inputs& in);

// The timeline's drag state, kept by the screen.
struct Scrub {
    double value = 0;
    bool scrubbing = false;
};

// The replay's time group.
struct TimeGroup {
    enum class Form { none, positionOnly, timeline };
    Form form = Form::none;
    std::string current;  // the current time (timeline) or the position (position only)
    std::string duration; // timeline only
    double sliderValue = 0;
    double sliderMax = 0;
    bool sliderEnabled = false;
    std::string help; // the timeline's help, or the position's
};
TimeGroup timeGroup(const Inputs& in, const Scrub& scrub);

// The drag: begins at the knob's position, follows the pointer within 0 ... duration, and on release
// answers the one position to seek to.
void beginScrub(Scrub& scrub, const Inputs& in);
void moveScrub(Scrub& scrub, const Inputs& in, double value);
double endScrub(Scrub& scrub);

} // namespace orvane::observe::TransportRules
