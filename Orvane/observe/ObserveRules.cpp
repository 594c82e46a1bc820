/*
 * Works out the words and choices for the observe screen's top bar, keeping nothing between calls.
 * A value that is missing or not worth showing travels as an empty optional, which ObserveView
 * takes as a readout to hide. The functions lean on each other: scoreboard formats its clock with
 * mediaClock, and sourceActiveText names a source through sourceOptionText. pickerChoice only
 * decides; ObserveView::chooseSource carries the decision out.
 */
#include "observe/ObserveRules.h"

#include "app-model/BlockingChain.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "records/Source.h"

#include <cmath>
#include <cstdio>

namespace orvane::observe::ObserveRules {

std::string mediaClock(double seconds) {
    // -0 is not negative here; 2^63 s and beyond have no whole-second form.
    if (std::isnan(seconds) || std::isinf(seconds) || seconds < 0 || seconds >= 9.2e18) {
        return "--:--";
    }
    // Cut, not rounded: 61.9 gives 61 and reads "01:01", so a second shows only once it is
    // reached. The 9.2e18 limit above lies just under 2^63, which keeps this cast defined.
    const auto whole = static_cast<std::int64_t>(std::trunc(seconds));
    // Room for the longest result: just under 9.2e18 seconds is about 1.5e17 minutes, 18 digits,
    // then the colon, two digits and the terminator.
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
    return text;
}

std::string pickerSelection(const std::optional<records::EngineState>& state,
                            const std::optional<std::string>& selectedSourceID) {
    if (state && state->activeSourceId) {
        return *state->activeSourceId;
    }
    return selectedSourceID.value_or(std::string());
}

std::string sourceOptionText(const records::Source& source) {
    return source.label && !source.label->empty() ? *source.label : source.id;
}

std::string sourceActiveText(const records::Source& source) {
    return "Fonte ativa: " + sourceOptionText(source) + ".";
}

// With the engine on "a", choosing "b" selects and activates on a writable link, selects and warns
// on a read-only one, and only selects while the link is down. Choosing "a" again only selects, so
// a running source is not started over.
PickerChoice pickerChoice(const std::string& value, const std::optional<records::EngineState>& state,
                          bool connected, bool readOnly) {
    if (value.empty()) {
        return {};
    }
    PickerChoice choice;
    choice.setSelection = true;
    const bool alreadyActive = state && state->activeSourceId == value;
    choice.activate = !alreadyActive && connected && !readOnly;
    choice.warnReadOnly = !alreadyActive && connected && readOnly;
    return choice;
}

std::optional<std::int64_t> areasCount(const std::optional<std::string>& currentSceneID,
                                       const std::map<std::string, records::Scene>& scenesByID) {
    if (!currentSceneID) {
        return std::nullopt;
    }
    const auto found = scenesByID.find(*currentSceneID);
    // A scene without regions ends as no value, so the result is never 0.
    if (found == scenesByID.end() || !found->second.regions || found->second.regions->empty()) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(found->second.regions->size());
}

presentation::StateLabel knownCaptureLabel(app::Connection::Kind link,
                                           const std::optional<records::EngineState>& state, bool answering,
                                           bool tokenRefused) {
    switch (link) {
    case app::Connection::Kind::unknown:
    case app::Connection::Kind::disconnected:
        return {"Motor não conectado", presentation::Theme::gray()};
    case app::Connection::Kind::connecting:
        return {"Conectando ao motor…", presentation::Theme::cyan()};
    case app::Connection::Kind::connected:
        break;
    }
    if (tokenRefused) {
        return {"Token recusado", presentation::Theme::red()};
    }
    if (!answering) {
        return {std::string(app::BlockingChain::notAnsweringText), presentation::Theme::orange()};
    }
    // Reached only with a link that is up, answering and accepted, so the state read here is
    // current.
    const records::CaptureStatus* capture = state && state->capture ? &*state->capture : nullptr;
    return presentation::Labels::captureState(capture ? capture->state : std::nullopt,
                                              capture ? capture->replayMode : std::nullopt);
}

std::string trackBadgeText(std::int64_t count) {
    return count == 1 ? "1 TRILHA" : std::to_string(count) + " TRILHAS";
}

std::string trackBadgeAccessibility(std::int64_t count) {
    return count == 1 ? "1 trilha ativa" : std::to_string(count) + " trilhas ativas";
}

Scoreboard scoreboard(std::int64_t measuredTargetCount, std::optional<double> displayFpsProc,
                      const std::optional<connection::PreviewFrame>& latestFrame) {
    Scoreboard board;
    if (measuredTargetCount >= 1) {
        board.measuredTracks = measuredTargetCount;
    }
    if (displayFpsProc) {
        board.fps = records::Formatters::measure(displayFpsProc, 1, " q/s");
    }
    if (latestFrame) {
        // A negative sequence number leaves out the frame readout alone; the clock below is judged
        // by itself.
        if (latestFrame->seq >= 0) {
            board.frame = "Q" + std::to_string(latestFrame->seq);
        }
        if (latestFrame->mediaPts) {
            board.mediaClock = mediaClock(*latestFrame->mediaPts);
        }
    }
    return board;
}

} // namespace orvane::observe::ObserveRules
