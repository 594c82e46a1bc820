#pragma once
// A scene-memory rule that an event matched.

#include <boost/describe/class.hpp>
#include <optional>
#include <string>

namespace orvane::records {

struct PatternMatch {
    std::optional<std::string> patternId;
    std::optional<std::string> label;
};
BOOST_DESCRIBE_STRUCT(PatternMatch, (), (patternId, label))

} // namespace orvane::records
