#pragma once
// A scene-memory rule that an event matched.

#include <optional>
#include <string>

#include <boost/describe/class.hpp>

#include "records/Record.h"

namespace orvane::records {

struct PatternMatch {
    std::optional<std::string> patternId;
    std::optional<std::string> label;
};
BOOST_DESCRIBE_STRUCT(PatternMatch, (), (patternId, label))

} // namespace orvane::records
