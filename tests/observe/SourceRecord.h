#pragma once
// A source record with only the fields the observe screen's tests read.

#include "records/Source.h"

#include <optional>
#include <string>
#include <utility>

namespace orvane::testing {

inline records::Source source(std::string id, std::optional<std::string> label,
                              std::optional<std::string> kind = std::nullopt) {
    records::Source s;
    s.id = std::move(id);
    s.label = std::move(label);
    s.kind = std::move(kind);
    return s;
}

} // namespace orvane::testing
