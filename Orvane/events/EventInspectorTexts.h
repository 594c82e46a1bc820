#pragma once
// What the event inspector says about the selected live track and recorded event: the track whose
// object profile is shown, the Portuguese texts computed from track and event, the test for a
// measured trajectory, and the values of the evidence tiles and technical groups.
//
// Everything here is a pure function of the model's current values (read through `get()`, so a
// caller inside a refresh observes them) and the derived track and event; nothing waits or talks to
// the engine.

#include "records/Event.h"
#include "records/Hypothesis.h"
#include "records/Track.h"
#include "records/TrackFeatures.h"

#include <optional>
#include <string>
#include <vector>

namespace orvane::app {
class CatalogOperations;
struct CatalogState;
struct LinkState;
struct NavigationState;
class PictureOperations;
struct ReviewState;
} // namespace orvane::app
namespace orvane::events {

class EventInspectorTexts {
public:
    // What the texts are read from: the link's engine state, the selection, the catalogue, the live
    // picture's profile track and the review's replay choice.
    struct Parts {
        const app::LinkState& link;
        const app::NavigationState& navigation;
        const app::CatalogState& catalog;
        app::CatalogOperations& catalogOps;
        app::PictureOperations& pictureOps;
        const app::ReviewState& review;
    };

    EventInspectorTexts() = delete;

    using OptTrack = std::optional<records::Track>;
    using OptEvent = std::optional<records::Event>;

    // The track whose object profile and evidence are shown: the live profile track in the observe
    // section; elsewhere the track the operator chose for the selection's event in its review, else
    // the event's primary track, else its first track.
    static std::optional<std::string> profileTrackID(const Parts& model);
    // The event the selection names (a track selection through the event that owns the track).
    // With nothing selected in the events section, while the inspector follows the newest event:
    // the newest loaded event.
    static OptEvent selectedEvent(const Parts& model);
    // The live track of a track selection, else the event's recorded track with the profile id.
    static OptTrack selectedTrack(const Parts& model, const OptEvent& event,
                                  const std::optional<std::string>& profileTrackID);

    static std::string observationText(const OptTrack& track, const OptEvent& event);
    static std::string engineVerdictText(const std::optional<records::Hypothesis>& hyp, const OptEvent& event,
                                         const OptTrack& track);
    static std::string fallbackSentence(const records::Event& event);
    static std::string resumeText(const Parts& model, const OptTrack& track, const OptEvent& event);
    static std::string durationValue(const Parts& model, const OptTrack& track, const OptEvent& event);
    static bool hasMeasuredTrajectory(const OptTrack& track, const OptEvent& event);

    // The profile track is the event's main object (always true without an event).
    static bool isPrimary(const OptEvent& event, const std::optional<std::string>& trackID);
    // The features the evidence tiles read for the profile track.
    static std::optional<records::TrackFeatures> features(const OptEvent& event, const OptTrack& track,
                                                          const std::optional<std::string>& trackID);

    // The summary sentence is long enough to offer "Mais": more than 150 user-perceived characters.
    static bool offersMore(const std::string& text);
    static constexpr std::size_t summaryCharacterLimit = 150;
    // "Não excluído: a, b." for a top hypothesis with a non-empty `notExcluded`; nothing otherwise.
    static std::optional<std::string> notExcludedLine(const OptEvent& event);
    // "Coincide com o aprendizado da cena: a, b." for an event with pattern matches; nothing otherwise.
    static std::optional<std::string> patternLine(const OptEvent& event);
    // The limitation labels: the event's keys (the engine's capture limitations without an event),
    // each once, sorted by key, then turned into labels.
    static std::vector<std::string> limitationLabels(const Parts& model, const OptEvent& event);

    // One measured value of a tile: the number with `digits` fraction digits and `unit` after a
    // space (none when empty), or "Não medido".
    static std::string measuredValue(bool measured, const std::optional<double>& value, int digits,
                                     const std::string& unit);
    static constexpr const char* notMeasured = "Não medido";
};

} // namespace orvane::events
