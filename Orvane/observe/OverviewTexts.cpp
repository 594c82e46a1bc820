/*
 * Turns an event record, a source or a count into the Portuguese texts and the dot colour that the
 * overview shows. The functions work on their arguments alone and share no state, so they can be
 * called in any order. Where a record lacks a field the next best one stands in for it, and a
 * count below 1 gives no text at all.
 */
#include "observe/OverviewTexts.h"

#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Event.h"
#include "records/EventQueries.h"
#include "records/Formatters.h"
#include "records/Source.h"

namespace orvane::observe::OverviewTexts {

using presentation::Labels;

std::string activeSourceText(const std::optional<records::Source>& activeSource) {
    if (!activeSource) {
        return "Sem fonte ativa";
    }
    // A label that is present but empty counts as missing, so the source is still named by its id.
    return activeSource->label && !activeSource->label->empty() ? *activeSource->label : activeSource->id;
}

std::optional<std::string> measuredTracksText(std::int64_t count) {
    if (count < 1) {
        return std::nullopt;
    }
    return count == 1 ? std::string("1 trilha") : std::to_string(count) + " trilhas";
}

std::string eventSummary(const records::Event& event) {
    // The first match wins: an event with a hypothesis is named by it even when it was marked by
    // hand or is still active.
    if (const std::optional<records::Hypothesis> top = records::topHypothesis(event)) {
        return Labels::hypothesisKind(top->kind);
    }
    if (event.manual == true) {
        return "Evento marcado manualmente";
    }
    if (records::isActive(event)) {
        return "Objeto em análise";
    }
    if (event.transient == true || (event.qualification && event.qualification->kind == "transient")) {
        return "Evento breve";
    }
    return "Evento sem identificação";
}

std::string verdict(const records::Event& event) {
    if (event.review) {
        return Labels::classification(event.review->classification);
    }
    return records::isActive(event) ? "Em andamento" : "Não revisado";
}

QColor eventDotColor(const records::Event& event) {
    if (records::isActive(event)) {
        return presentation::Theme::red();
    }
    return Labels::clipState(event.clip ? event.clip->state : std::nullopt).color;
}

std::string eventMetaLine(const records::Event& event) {
    // Kept as a named local because the string view passed on below points into it.
    const std::optional<std::string> when =
        event.start && event.start->captureUtc ? event.start->captureUtc : event.createdAt;
    return records::eventName(event) + " · " +
           records::Formatters::utcShort(when ? std::optional<std::string_view>(*when) : std::nullopt);
}

std::optional<std::string> withoutSourceFootnote(std::int64_t count) {
    if (count < 1) {
        return std::nullopt;
    }
    return std::to_string(count) + " evento(s) sem fonte informada ficaram fora desta lista.";
}

} // namespace orvane::observe::OverviewTexts
