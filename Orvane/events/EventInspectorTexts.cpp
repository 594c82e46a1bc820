/*
 * Resolves what the inspector is about and turns it into the texts it shows. selectedEvent finds
 * the event, profileTrackID picks a track ID for it, and selectedTrack needs both results to find
 * the track record; most of the other functions take these resolved values as arguments. Nothing
 * is stored between calls, so each answer reflects the model at that moment. Missing data leads to
 * a fallback text or an empty optional, and the order of the tests in each function sets which
 * source wins.
 */
#include "events/EventInspectorTexts.h"

#include "app-model/CatalogState.h"
#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/PictureState.h"
#include "app-model/ReviewState.h"
#include "presentation/Labels.h"
#include "presentation/UnicodeText.h"
#include "records/EventQueries.h"
#include "records/Formatters.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace orvane::events {

using presentation::Labels;
namespace Formatters = records::Formatters;

namespace {

// More than a display text: durationValue compares the catalog's duration text with it to
// recognise that no duration is known. The two must stay the same character for its fallback to
// the track to work.
const std::string dash = "\u2014";

// Puts the separator before each part except the first, so "a" and "b" with ", " give "a, b" and
// an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += parts[i];
    }
    return out;
}

// The duration in the features wins over the span between the first and last time. The span needs
// both ends: 12.0 and 15.5 give 3.5, and a last time before the first is held at 0.
std::optional<double> trackDuration(const records::Track& track) {
    if (track.features && track.features->durationS) {
        return track.features->durationS;
    }
    if (track.firstTime && track.firstTime->mediaPtsS && track.lastTime && track.lastTime->mediaPtsS) {
        return std::max(0.0, *track.lastTime->mediaPtsS - *track.firstTime->mediaPtsS);
    }
    return std::nullopt;
}

} // namespace

// In the observe section the live profile answers alone, even if it has no track. Elsewhere the
// order is the operator's choice, the event's primary track, then the first of its track IDs.
std::optional<std::string> EventInspectorTexts::profileTrackID(const Parts& model) {
    if (model.navigation.section.get() == app::Section::observe) {
        return model.pictureOps.liveProfileTrackID();
    }
    const OptEvent event = selectedEvent(model);
    if (!event) {
        return std::nullopt;
    }
    // The track the operator followed in the event's review wins.
    const std::map<std::string, std::string>& choices = model.review.replayTrackChoice.get();
    if (const auto chosen = choices.find(event->id); chosen != choices.end()) {
        return chosen->second;
    }
    if (event->primaryTrackId) {
        return event->primaryTrackId;
    }
    if (event->trackIds && !event->trackIds->empty()) {
        return event->trackIds->front();
    }
    return std::nullopt;
}

// A selected track is tried before a selected event, and its answer is final: if the catalog has
// no event for the track, the result is empty and the recent event is not used instead.
EventInspectorTexts::OptEvent EventInspectorTexts::selectedEvent(const Parts& model) {
    const app::Selection& selection = model.navigation.selection.get();
    if (const std::optional<std::string> trackID = selection.trackID()) {
        return model.catalogOps.eventForTrack(*trackID);
    }
    if (const std::optional<std::string> eventID = selection.eventID()) {
        return model.catalogOps.event(eventID);
    }
    // With nothing selected, the first event of the list stands in, but only in the events section
    // and while the inspector is pinned to the most recent one.
    if (model.navigation.section.get() == app::Section::events &&
        model.navigation.inspectorPinnedToRecent.get()) {
        const app::EventList& events = model.catalog.events.get();
        if (!events.empty()) {
            return events.front();
        }
    }
    return std::nullopt;
}

EventInspectorTexts::OptTrack
EventInspectorTexts::selectedTrack(const Parts& model, const OptEvent& event,
                                   const std::optional<std::string>& profileID) {
    // The selected track's catalog record comes first. When the catalog does not return it, the
    // search moves to the tracks stored for the event and goes by profileID, not by the selected
    // ID.
    if (const std::optional<std::string> trackID = model.navigation.selection.get().trackID()) {
        if (OptTrack live = model.catalogOps.track(trackID)) {
            return live;
        }
    }
    if (!event || !profileID) {
        return std::nullopt;
    }
    const auto& byEvent = model.catalog.tracksByEvent.get();
    const auto found = byEvent.find(event->id);
    if (found == byEvent.end()) {
        return std::nullopt;
    }
    for (const records::Track& track : found->second) {
        if (track.id == *profileID) {
            return track;
        }
    }
    return std::nullopt;
}

// The track's state wins over anything known about the event. Among events the manual mark is
// tested before activity, so a manual event still running reads "Marcação manual".
std::string EventInspectorTexts::observationText(const OptTrack& track, const OptEvent& event) {
    if (track) {
        return Labels::trackState(track->state);
    }
    if (!event) {
        return dash;
    }
    if (event->manual == true) {
        return "Marcação manual";
    }
    if (records::isActive(*event)) {
        return "Evento em andamento";
    }
    return "Evento encerrado";
}

// The hypothesis comes first, then the event, then the track. An event that has ended without a
// hypothesis is "Indeterminada", whatever the state of the track.
std::string EventInspectorTexts::engineVerdictText(const std::optional<records::Hypothesis>& hyp,
                                                   const OptEvent& event, const OptTrack& track) {
    if (hyp) {
        return Labels::hypothesisKind(hyp->kind);
    }
    if (event) {
        return records::isActive(*event) ? "Em andamento" : "Indeterminada";
    }
    if (!track) {
        return dash;
    }
    return Labels::trackState(track->state);
}

// The kind of qualification decides first. The event's own manual flag counts only when the kind
// is missing or is none of the four tested here.
std::string EventInspectorTexts::fallbackSentence(const records::Event& event) {
    const std::optional<std::string> kind = event.qualification ? event.qualification->kind : std::nullopt;
    if (kind == "near_fixed") {
        return "Uma luz quase fixa persistente está sendo acompanhada.";
    }
    if (kind == "transient") {
        return "Transitório breve detectado.";
    }
    if (kind == "moving") {
        return "Uma luz foi detectada em movimento.";
    }
    if (kind == "manual") {
        return "Evento marcado manualmente.";
    }
    return event.manual == true ? "Evento marcado manualmente." : "Evento em andamento.";
}

// Tries sources from the most specific to the most general: the narrator's line for this event,
// the reasons of the top hypothesis, then a generic sentence. Without an event it describes the
// track, or repeats the last narrator line if there is no track either.
std::string EventInspectorTexts::resumeText(const Parts& model, const OptTrack& track,
                                            const OptEvent& event) {
    if (!event) {
        if (!track) {
            return model.catalog.lastNarrator.get().value_or(dash);
        }
        if (track->state == "tentative") {
            return "Candidato em observação; ainda não confirmado como trilha.";
        }
        if (track->state == "coasting") {
            return "A trilha perdeu o alvo temporariamente e mantém a previsão.";
        }
        if (track->state == "lost") {
            return "A trilha foi perdida.";
        }
        return "Uma luz está sendo acompanhada. Nenhum evento associado ainda.";
    }
    const auto& narrator = model.catalog.narratorByEvent.get();
    if (const auto line = narrator.find(event->id); line != narrator.end()) {
        return line->second;
    }
    if (const std::optional<records::Hypothesis> top = records::topHypothesis(*event);
        top && top->reasons && !top->reasons->empty()) {
        return joined(*top->reasons, "; ") + ".";
    }
    std::string sentence = fallbackSentence(*event);
    // The clip's state is added only to the generic sentence, because the narrator and hypothesis
    // texts have already returned. A missing or different state adds nothing.
    const std::optional<std::string> clip = event->clip ? event->clip->state : std::nullopt;
    if (clip == "preparing") {
        sentence += " O trecho está sendo gravado.";
    } else if (clip == "saved") {
        sentence += " O clipe foi salvo.";
    } else if (clip == "partial") {
        sentence += " O clipe foi salvo parcialmente.";
    } else if (clip == "failed") {
        sentence += " A gravação do clipe falhou.";
    }
    return sentence;
}

// The event's duration text is preferred unless it is the dash. After that only the track counts,
// and a track without a positive duration reads "Em andamento".
std::string EventInspectorTexts::durationValue(const Parts& model, const OptTrack& track,
                                               const OptEvent& event) {
    if (event) {
        std::string text = model.catalogOps.durationText(event);
        if (text != dash) {
            return text;
        }
    }
    const std::optional<double> duration = track ? trackDuration(*track) : std::nullopt;
    if (duration && *duration > 0) {
        // An infinite value passes the test for being positive, so it is caught here before it
        // reaches the number formatter.
        if (!std::isfinite(*duration)) {
            return dash;
        }
        return Formatters::number(*duration, 1) + " s";
    }
    return track ? "Em andamento" : dash;
}

// The first source present decides and the later ones are not consulted: an observation count of 0
// gives false even if the trail has points. A track with none of the three counts as measured.
// With no track, the event only needs to name one.
bool EventInspectorTexts::hasMeasuredTrajectory(const OptTrack& track, const OptEvent& event) {
    if (track) {
        if (track->nObservations) {
            return *track->nObservations > 0;
        }
        if (track->trail) {
            return !track->trail->empty();
        }
        if (track->observations) {
            return !track->observations->empty();
        }
        return true;
    }
    if (!event) {
        return false;
    }
    return event->primaryTrackId.has_value() || (event->trackIds && !event->trackIds->empty());
}

// Without an event there is nothing to be secondary to, so the answer is true. Without a primary
// ID, the sole track of an event counts as primary: "a" alone is, but neither of "a" and "b" would
// be.
bool EventInspectorTexts::isPrimary(const OptEvent& event, const std::optional<std::string>& trackID) {
    if (!event) {
        return true;
    }
    if (!trackID) {
        return false;
    }
    if (event->primaryTrackId) {
        return *event->primaryTrackId == *trackID;
    }
    return event->trackIds && event->trackIds->size() == 1 && event->trackIds->front() == *trackID;
}

std::optional<records::TrackFeatures>
EventInspectorTexts::features(const OptEvent& event, const OptTrack& track,
                              const std::optional<std::string>& trackID) {
    // The track's features are used only if the record is the one asked for, so figures from
    // another track are not shown under this ID.
    const bool counted = track && trackID && track->id == *trackID;
    const std::optional<records::TrackFeatures> trackFeatures = counted ? track->features : std::nullopt;
    // The event's features are held back while it is active, and for a track that is not its
    // primary one. After it ends they replace the primary track's own, which remain the fallback
    // when the event has none.
    if (event && (records::isActive(*event) || !isPrimary(event, trackID))) {
        return trackFeatures;
    }
    if (event && event->features) {
        return event->features;
    }
    return trackFeatures;
}

// The length is taken in characters, since size() would count bytes: "ção" is 3 characters but 5
// bytes in UTF-8. A text exactly at the limit offers no more.
bool EventInspectorTexts::offersMore(const std::string& text) {
    return presentation::UnicodeText::characterCount(text) > summaryCharacterLimit;
}

std::optional<std::string> EventInspectorTexts::notExcludedLine(const OptEvent& event) {
    if (!event) {
        return std::nullopt;
    }
    const std::optional<records::Hypothesis> top = records::topHypothesis(*event);
    if (!top || !top->notExcluded || top->notExcluded->empty()) {
        return std::nullopt;
    }
    return "Não excluído: " + joined(*top->notExcluded, ", ") + ".";
}

// Matches without a label are skipped in the list but still count as matches for the test above
// the loop.
std::optional<std::string> EventInspectorTexts::patternLine(const OptEvent& event) {
    if (!event || !event->patternMatches || event->patternMatches->empty()) {
        return std::nullopt;
    }
    std::vector<std::string> labels;
    for (const records::PatternMatch& match : *event->patternMatches) {
        if (match.label) {
            labels.push_back(*match.label);
        }
    }
    return "Coincide com o aprendizado da cena: " + joined(labels, ", ") + ".";
}

// With an event, its own limitations are the only source, even when it has none; the capture's
// current ones are used only without an event. The set drops repeated keys and fixes the order of
// the labels by key, whatever order they arrived in.
std::vector<std::string> EventInspectorTexts::limitationLabels(const Parts& model, const OptEvent& event) {
    std::set<std::string> keys;
    if (event) {
        if (event->limitations) {
            keys.insert(event->limitations->begin(), event->limitations->end());
        }
    } else if (const auto& state = model.link.state.get();
               state && state->capture && state->capture->limitations) {
        keys.insert(state->capture->limitations->begin(), state->capture->limitations->end());
    }
    std::vector<std::string> labels;
    for (const std::string& key : keys) {
        std::string label = Labels::limitation(key);
        // Two keys may share a label; the chips are told apart by their text.
        if (std::find(labels.begin(), labels.end(), label) == labels.end()) {
            labels.push_back(std::move(label));
        }
    }
    return labels;
}

// The measured flag overrules the value, so a number left in an unmeasured field is not shown. A
// missing, infinite or NaN value gives the same text as an unmeasured one.
std::string EventInspectorTexts::measuredValue(bool measured, const std::optional<double>& value, int digits,
                                               const std::string& unit) {
    if (!measured || !value || !std::isfinite(*value)) {
        return notMeasured;
    }
    std::string text = Formatters::number(*value, digits);
    // The space belongs to the unit, so a value without one ends in its last digit.
    if (!unit.empty()) {
        text += " " + unit;
    }
    return text;
}

} // namespace orvane::events
