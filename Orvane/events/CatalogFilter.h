#pragma once
// Which loaded events the catalog shows: the camera chosen (the model's camera filter), the review
// state ("all", "pending", "reviewed") and a free-text search over the event's name, its camera, its
// kind and its verdict, folded for case and accents on both sides. Only loaded events are filtered;
// nothing here asks the engine. Also the count line of the catalog's header.

#include "records/Declarations.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::events {

struct CatalogFilterState {
    std::string searchText;
    std::string reviewFilter = "all";
    std::optional<std::string> sourceFilter;
    friend bool operator==(const CatalogFilterState&, const CatalogFilterState&) = default;
};

class CatalogFilter {
public:
    // `sources` is the model's source list, read while the filter lives.
    CatalogFilter(CatalogFilterState state, const std::vector<records::Source>& sources);

    bool passes(const records::Event& event) const;
    // The events that pass, in the order given.
    std::vector<records::Event> filtered(const std::vector<records::Event>& events) const;
    // Whether a search is active (the trimmed search text is not empty).
    bool searching() const { return !needle_.isEmpty(); }

    // Case- and accent-insensitive form of a text: canonically decomposed, combining marks dropped,
    // case folded.
    static QString fold(const QString& text);
    static QString fold(const std::string& text) { return fold(QString::fromStdString(text)); }

    // "<c> carregados aqui, <t> no catálogo." when every loaded event is shown, else
    // "<n> exibidos entre <c> carregados, <t> no catálogo.".
    static std::string countText(std::int64_t shown, std::int64_t loaded, std::int64_t total);

private:
    CatalogFilterState state_;
    const std::vector<records::Source>* sources_;
    QString needle_;
};

} // namespace orvane::events
