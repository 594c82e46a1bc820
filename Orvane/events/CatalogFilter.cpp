/*
 * Tests loaded events against one filter state and words the count line. The constructor trims and
 * folds the search text once; passes() then checks the camera, the review state and last the
 * search text, which costs most because each candidate text is folded anew. The source list is
 * held by pointer, so a renamed camera counts at the next call.
 */
#include "events/CatalogFilter.h"

#include "events/CatalogRowTexts.h"
#include "presentation/Labels.h"
#include "presentation/UnicodeText.h"
#include "records/Event.h"

namespace orvane::events {

// The needle is read from state_, not from the moved-from parameter, which relies on state_ being
// declared before needle_.
CatalogFilter::CatalogFilter(CatalogFilterState state, const std::vector<records::Source>& sources)
    : state_(std::move(state))
    , sources_(&sources)
    , needle_(fold(presentation::UnicodeText::trimmed(state_.searchText))) {}

QString CatalogFilter::fold(const QString& text) {
    // Decomposing splits "â" into "a" and a combining mark, so "Câmera" ends as "camera".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing) {
            continue;
        }
        kept.append(c);
    }
    return kept.toCaseFolded();
}

bool CatalogFilter::passes(const records::Event& event) const {
    // An event without a source id fails whichever camera is chosen.
    if (state_.sourceFilter && !(event.sourceId && *event.sourceId == *state_.sourceFilter)) {
        return false;
    }
    // Any value other than "reviewed" and "pending" lets both kinds through.
    if (state_.reviewFilter == "reviewed" && !event.review) {
        return false;
    }
    if (state_.reviewFilter == "pending" && event.review) {
        return false;
    }
    if (needle_.isEmpty()) {
        return true;
    }
    if (fold(CatalogRowTexts::title(event)).contains(needle_)) {
        return true;
    }
    // An event whose source is not loaded has no camera name to match.
    const std::optional<std::string> camera = CatalogRowTexts::sourceName(event, *sources_);
    if (camera && fold(*camera).contains(needle_)) {
        return true;
    }
    if (event.qualification && event.qualification->kind &&
        fold(presentation::Labels::qualificationKind(event.qualification->kind)).contains(needle_)) {
        return true;
    }
    if (event.review &&
        fold(presentation::Labels::classification(event.review->classification)).contains(needle_)) {
        return true;
    }
    return false;
}

std::vector<records::Event> CatalogFilter::filtered(const std::vector<records::Event>& events) const {
    std::vector<records::Event> shown;
    for (const records::Event& event : events) {
        if (passes(event)) {
            shown.push_back(event);
        }
    }
    return shown;
}

std::string CatalogFilter::countText(std::int64_t shown, std::int64_t loaded, std::int64_t total) {
    if (shown == loaded) {
        return std::to_string(loaded) + " carregados aqui, " + std::to_string(total) + " no catálogo.";
    }
    return std::to_string(shown) + " exibidos entre " + std::to_string(loaded) + " carregados, " +
           std::to_string(total) + " no catálogo.";
}

} // namespace orvane::events
