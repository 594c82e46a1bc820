/*
 * Turns event, track, provider, job and revision records into the Portuguese lines, chips and
 * small decisions that the review screen displays. The functions keep no state between calls, so a
 * caller can recompute everything at each refresh and compare the result with what it last showed,
 * as ReviewView does with the chips. Absent optionals are resolved here into a fallback such as an
 * id, a dash, zero or an empty string, which leaves the widgets with plain text to show.
 */
#include "review/ReviewTexts.h"

#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/EventQueries.h"
#include "records/Formatters.h"
#include "records/Source.h"

#include <algorithm>

namespace orvane::review {

using presentation::Labels;
using presentation::Theme;

namespace {

// An absent text and an empty one count the same, so the callers fall back to an id instead of
// showing a blank label.
bool nonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty();
}

std::string labelOrID(const records::Track& track) {
    return nonEmpty(track.label) ? *track.label : track.id;
}

} // namespace

std::string ReviewTexts::primaryTrackLabel(const std::optional<records::Event>& event,
                                           const std::optional<std::vector<records::Track>>& tracks) {
    if (!event) {
        return {};
    }
    // An empty list is treated like an absent one and falls through to the event's raw track id. A
    // primary id that matches no entry does not: with tracks a and b and primary id "c", the loop
    // finds nothing and the result is the label of a.
    if (tracks && !tracks->empty()) {
        if (event->primaryTrackId) {
            for (const records::Track& track : *tracks) {
                if (track.id == *event->primaryTrackId) {
                    return labelOrID(track);
                }
            }
        }
        return labelOrID(tracks->front());
    }
    // May be empty, in which case ReviewView hides the line.
    return event->primaryTrackId.value_or("");
}

std::string ReviewTexts::title(const std::optional<records::Event>& event, const std::string& eventID) {
    if (!event) {
        return eventID;
    }
    return nonEmpty(event->label) ? *event->label : event->id;
}

std::vector<ReviewChip> ReviewTexts::headerChips(const records::Event& event,
                                                 const std::optional<records::Source>& source) {
    std::vector<ReviewChip> chips;
    if (source) {
        chips.push_back({nonEmpty(source->label) ? *source->label : source->id, Theme::textSecondary()});
    }
    if (event.manual == true) {
        chips.push_back({"Manual", Theme::textSecondary()});
    }
    if (records::isTransient(event)) {
        chips.push_back({"Transitório", Theme::orange()});
    }
    // These two kinds get no chip here; the chips "Manual" and "Transitório" depend on the two
    // checks above instead.
    if (event.qualification && event.qualification->kind && *event.qualification->kind != "transient" &&
        *event.qualification->kind != "manual") {
        chips.push_back({Labels::qualificationKind(event.qualification->kind), Theme::textSecondary()});
    }
    return chips;
}

ClipChoice ReviewTexts::clipChoice(const records::Event& event,
                                   const std::optional<std::string>& playbackError,
                                   const std::optional<PlayerFacts>& player, const std::string& eventID) {
    const std::optional<std::string> state = event.clip ? event.clip->state : std::nullopt;
    // An absent state compares unequal to both literals, so an event without a clip is not
    // playable.
    const bool playable = state == "saved" || state == "partial";
    // The playback held by the model may belong to another event; its failure then must not push
    // this event's clip to the still.
    const bool ownFailure = player && player->eventID == eventID && player->failed.has_value();
    if (playable && !playbackError && !ownFailure) {
        return {true, std::nullopt};
    }
    // The playback error wins when both are set: a "saved" clip with error "x" and a player
    // failure "y" gives no player and the failure "x".
    if (playbackError) {
        return {false, playbackError};
    }
    return {false, player ? player->failed : std::nullopt};
}

bool ReviewTexts::providerReady(const std::optional<records::ProviderStatus>& status) {
    return status && status->state == "ready";
}

std::string ReviewTexts::llmCheckboxHelp(const std::optional<records::ProviderStatus>& status) {
    if (providerReady(status)) {
        return "Envia um pacote de evidências ao provedor configurado.";
    }
    return "Provedor não pronto: " + Labels::providerState(status ? status->state : std::nullopt).text;
}

std::string ReviewTexts::emptyAnalysisText(const std::optional<records::ProviderStatus>& status) {
    if (providerReady(status)) {
        return "Sem análise ainda. A análise determinística não depende de IA.";
    }
    return "Sem análise ainda. A análise determinística funciona sem provedor (" +
           Labels::providerState(status ? status->state : std::nullopt).text + ").";
}

// A finished job does not block a new analysis, but one that has not reached a terminal state
// does, even when connected with write access.
bool ReviewTexts::canAnalyse(bool connected, bool readOnly, const std::optional<records::AnalysisJob>& job) {
    return connected && !readOnly && (!job || records::isTerminal(*job));
}

std::string ReviewTexts::jobLine(const records::AnalysisJob& job) {
    // Named by what it does; its id names it to nobody.
    const char* kind = job.useLlm == true ? "Análise com IA" : "Análise determinística";
    return std::string(kind) + ": " + Labels::analysisState(job.state).text;
}

std::string ReviewTexts::similarLine(const records::SimilarReviewed& similar) {
    return Labels::classification(similar.classification) + " • distância " +
           (similar.distance ? records::Formatters::number(*similar.distance, 2) : std::string("—"));
}

std::string ReviewTexts::llmHeader(const records::LLMResult& llm) {
    return "IA (" + llm.provider.value_or("—") + " / " + llm.model.value_or("—") + ")";
}

std::string ReviewTexts::imagesLine(const records::LLMResult& llm) {
    // Three cases are told apart: not reported, sent, and explicitly not sent.
    if (!llm.imagesSent) {
        return "Envio de imagens não informado";
    }
    return *llm.imagesSent ? "Imagens enviadas ao modelo"
                           : "Somente evidências medidas em texto (sem imagens)";
}

std::string ReviewTexts::strengthLine(const records::Hypothesis& hypothesis) {
    return "· hipótese " + Labels::strength(hypothesis.strength);
}

std::vector<records::ReviewRevision>
ReviewTexts::historyOrder(std::vector<records::ReviewRevision> revisions) {
    // The list arrives by value, so sorting leaves the caller's revisions alone. Revisions 1,
    // none, 3 come out as 3, 1, none.
    std::stable_sort(revisions.begin(), revisions.end(),
                     [](const records::ReviewRevision& a, const records::ReviewRevision& b) {
                         // Must stay a strict comparison: with >= equal revisions would each
                         // precede the other, which breaks the ordering std::stable_sort requires.
                         return a.revision.value_or(0) > b.revision.value_or(0);
                     });
    return revisions;
}

std::string ReviewTexts::revisionTimeLine(const records::ReviewRevision& revision) {
    return records::Formatters::utc(revision.createdAt) + " • " + revision.author.value_or("local");
}

std::string ReviewTexts::currentReviewLine(const records::ReviewRevision& review) {
    return "Revisão atual: " + Labels::classification(review.classification) + " (rev. " +
           std::to_string(review.revision.value_or(0)) + ", " + records::Formatters::utc(review.createdAt) +
           ")";
}

// Accepts the same states as the playable test in clipChoice but ignores failures, so a clip that
// could not be played still counts as kept.
bool ReviewTexts::clipIsKept(const std::optional<records::Event>& event) {
    const std::optional<std::string> state = event && event->clip ? event->clip->state : std::nullopt;
    return state == "saved" || state == "partial";
}

} // namespace orvane::review
