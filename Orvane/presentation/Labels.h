#pragma once
// The single place where the engine's wire keys become Portuguese text.
//
// The engine reports states, kinds, reasons and codes as short snake_case keys ("live",
// "stopped_no_space", "invalid_json"). No screen shows such a key itself or picks its colour: it
// asks here. The state functions answer a text and a status colour; the vocabulary functions a text.
//
// Keys are compared exactly, as whole texts (case-sensitive, nothing trimmed). An absent key has its
// own text, often "—". A key that a table does not list is shown as sent, never hidden. Texts are
// UTF-8.

#include <QColor>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::records {
struct ClipInfo;
struct Hypothesis;
struct OverlayStars;
struct OverlayTrack;
struct TimeRef;
struct TrackFeatures;
} // namespace orvane::records

namespace orvane::presentation {

// A state's text and its status colour.
struct StateLabel {
    std::string text;
    QColor color;
    bool operator==(const StateLabel&) const = default;
};

class Labels {
public:
    Labels() = delete;

    using Key = std::optional<std::string>;
    using KeyLabel = std::pair<std::string, std::string>;

    // --- States -------------------------------------------------------------------------------

    static StateLabel captureState(const Key& state, const Key& replayMode = std::nullopt);
    // True for an absent state and for "ended", "error", "idle" and "paused".
    static bool captureIsStopped(const Key& state);
    static StateLabel recordingState(const Key& state);
    static StateLabel storageState(const Key& state);
    static StateLabel clipState(const Key& state);
    static StateLabel analysisState(const Key& state);
    // State of the language model's answer inside an analysis.
    static StateLabel llmState(const Key& state);
    static StateLabel providerState(const Key& state);
    // Public sky data consulted for an event.
    static StateLabel contextStatus(const Key& status);
    // Catalogue stars projected onto the live picture.
    static StateLabel starsStatus(const Key& status);
    static std::string starsCaption(const records::OverlayStars& stars);
    // Calibration of a stream's clock.
    static StateLabel timeCalibrationState(const Key& state);
    // The engine's attempt to list the cameras it can open.
    static StateLabel cameraListState(const Key& state);
    // Why a camera source stopped or did not open; nothing for an absent or unlisted code.
    static std::optional<std::string> captureErrorCode(const Key& code);
    // State of a scene-memory rule.
    static StateLabel patternState(const Key& state);
    // Whether the engine uses a rule as context for new events.
    static StateLabel patternContextUsage(const Key& state, const std::optional<bool>& useAsContext);
    static std::optional<std::string> patternContextNote(const Key& state);
    // Badge over the live picture when its tracks are only predicted.
    static std::string heldOnlyBadge(std::int64_t held);
    // Live tracks measured in this very frame.
    static int measuredTargetCount(const std::optional<std::vector<records::OverlayTrack>>& tracks);

    // --- Vocabulary -----------------------------------------------------------------------------

    // The operator's verdicts on an event, in picker order.
    static const std::vector<KeyLabel>& classifications();
    // Kinds of a drawn scene region, in picker order.
    static const std::vector<KeyLabel>& regionKinds();
    // Kinds of a scene-memory rule, in picker order.
    static const std::vector<KeyLabel>& patternKinds();

    static std::string hypothesisKind(const Key& kind);
    static std::string strength(const Key& strength);
    static std::string classification(const Key& classification);
    static std::string limitation(const std::string& limitation);
    static std::string qualificationKind(const Key& kind);
    static std::optional<std::string> timeFaithful(const Key& timeFaithful);
    static std::string contextReason(const Key& reason);
    static std::string pointsSource(const Key& source);
    static std::string regionKind(const Key& kind);
    static std::string timeRefKey(const std::optional<records::TimeRef>& time);
    static std::string timeUncertainty(const std::optional<records::TimeRef>& time);
    static std::string patternOrigin(const Key& origin);
    static std::string patternKind(const Key& kind);
    static std::string trackState(const Key& state);
    static std::optional<std::string> polarityCaption(const Key& polarity);
    static std::optional<std::string> appearanceBadge(const std::optional<records::TrackFeatures>& features);
    static std::string appearanceDetail(const std::optional<records::TrackFeatures>& features);
    static std::string verdictTitle(const std::optional<records::Hypothesis>& hyp);
    static std::string hypothesisSentence(const std::optional<records::Hypothesis>& hyp);
    static std::string measurementFrameSource(const Key& source);
    static std::string replayFidelity(const std::optional<records::ClipInfo>& clip);
    static std::string calibrationQuality(const Key& quality);
    static std::string timeOrigin(const Key& origin);
    static std::string sourceKind(const Key& kind);
    // A validation run's metric key ("events_detected") and output key ("annotated_path"); a key
    // the application does not know is shown with its underscores turned into blanks.
    static std::string validationMetric(const std::string& key);
    static std::string validationOutput(const std::string& key);

    // --- Engine setting keys --------------------------------------------------------------------

    // The name a settings tab gives to an engine setting, by its dotted wire key
    // ("storage.budget_mb" is "Orçamento (MB)"); nothing for a key no tab shows.
    static std::optional<std::string> settingKey(std::string_view key);
    // The dotted keys that `settingKey` names, for scanning texts.
    static const std::vector<KeyLabel>& settingKeys();

    // --- Scene memory: kinds, parameters and history of rules and zones -------------------------

    // Kinds of a zone drawn in the zone editor that the rule picker does not offer.
    static const std::vector<KeyLabel>& zoneKinds();
    // The name of a rule's parameter ("period_s", "polygon", "acts_on"…); an unlisted key with a
    // space for every "_".
    static std::string patternParam(const std::string& key);
    // What a zone does ("ignorar", "silenciar", "contexto").
    static std::string zoneLevel(const std::string& level);
    // Which lights a zone acts on ("all", "moving").
    static std::string zoneActsOn(const std::string& target);
    // One step of a rule's history ("created", "changed", "forgotten").
    static std::string patternHistoryAction(const std::string& action);
    // A rule field named by a change in its history ("state", "label", "use_as_context").
    static std::string patternField(const std::string& field);
};

} // namespace orvane::presentation
