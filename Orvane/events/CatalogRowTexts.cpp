/*
 * Turns an event into the Portuguese texts and the colours of its catalog row, with a fixed
 * wording where an optional field is absent. The functions keep no state and work from their
 * arguments alone. CatalogFilter searches the results of title() and sourceName(), so a change to
 * either also changes what a search finds.
 */
#include "events/CatalogRowTexts.h"

#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Event.h"
#include "records/Formatters.h"
#include "records/Source.h"

namespace orvane::events {

using presentation::Labels;
using presentation::Theme;

std::string CatalogRowTexts::title(const records::Event& event) {
    return event.label && !event.label->empty() ? *event.label : event.id;
}

// The order sets the priority: a manual mark hides the qualification kind, and a kind hides that
// the event is still active.
std::string CatalogRowTexts::description(const records::Event& event) {
    if (event.manual.value_or(false)) {
        return "Marcação manual";
    }
    if (event.qualification && event.qualification->kind) {
        return Labels::qualificationKind(event.qualification->kind);
    }
    if (event.state && *event.state == "active") {
        return "Evento em andamento";
    }
    return "Evento registrado";
}

std::string CatalogRowTexts::mediaSummary(const records::Event& event) {
    const std::size_t count = event.keyframes ? event.keyframes->size() : 0;
    std::string text = count == 1 ? std::string("1 quadro-chave") : std::to_string(count) + " quadros-chave";
    // A missing clip and a clip without a state both compare unequal to all the names below, so
    // they keep the default text, as does an unlisted state. Three keyframes and a "partial" clip
    // give "3 quadros-chave • vídeo parcial".
    const std::optional<std::string> state = event.clip ? event.clip->state : std::nullopt;
    std::string clip = "registro sem vídeo";
    if (state == "saved") {
        clip = "vídeo salvo";
    } else if (state == "partial") {
        clip = "vídeo parcial";
    } else if (state == "preparing") {
        clip = "vídeo em preparação";
    } else if (state == "failed") {
        clip = "falha ao gravar vídeo";
    } else if (state == "vetoed_by_zone") {
        clip = "vídeo silenciado pela zona";
    }
    return text + " • " + clip;
}

CatalogRowTexts::Time CatalogRowTexts::time(const records::Event& event) {
    const std::optional<std::string> capture = event.start ? event.start->captureUtc : std::nullopt;
    // False when the start or its time origin is missing, so such a capture time is captioned as a
    // capture.
    const bool receipt =
        event.start && event.start->timeOrigin == std::optional<std::string>("wallclock_receipt");
    Time time;
    if (capture) {
        time.line = records::Formatters::utcShort(*capture);
        time.caption = receipt ? "hora de recepção" : "hora da captura";
    } else {
        // Without a capture time the line falls back to the creation time, and the caption says
        // so.
        time.line = event.createdAt ? records::Formatters::utcShort(*event.createdAt)
                                    : records::Formatters::utcShort(std::nullopt);
        time.caption = "hora do registro";
    }
    time.captionColor = receipt ? Theme::orange() : Theme::textTertiary();
    return time;
}

std::optional<std::string> CatalogRowTexts::sourceName(const records::Event& event,
                                                       const std::vector<records::Source>& sources) {
    if (!event.sourceId) {
        return std::nullopt;
    }
    for (const records::Source& source : sources) {
        // The first source with the id wins, and an empty label counts as none.
        if (source.id == *event.sourceId) {
            return source.label && !source.label->empty() ? *source.label : source.id;
        }
    }
    return std::nullopt;
}

std::string CatalogRowTexts::camera(const records::Event& event,
                                    const std::vector<records::Source>& sources) {
    // The placeholder is added here and not in sourceName(), so a search does not match its words.
    return sourceName(event, sources).value_or("Não informada");
}

CatalogRowTexts::Review CatalogRowTexts::review(const records::Event& event) {
    // The presence of a review alone decides, the same test that the "pending" filter uses.
    if (!event.review) {
        return {"Pendente", Theme::textTertiary()};
    }
    return {Labels::classification(event.review->classification), Theme::textPrimary()};
}

} // namespace orvane::events
