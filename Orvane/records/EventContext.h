#pragma once
// The result of looking an event up in public context sources. `matches` and `details` are
// free-form: keys inside them stay exactly as the engine sent them.

#include "records/JSONValue.h"

#include <boost/describe/class.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct EventContext {
    // "not_consulted", "disabled", "no_capture_time", "unavailable", "stale", "no_match", "matches",
    // "needs_calibration", ...
    std::optional<std::string> status;
    std::optional<std::string> checkedAt;
    std::optional<std::vector<JSONValue>> matches;
    std::optional<std::string> message;
    std::optional<std::map<std::string, JSONValue>> details;
};
BOOST_DESCRIBE_STRUCT(EventContext, (), (status, checkedAt, matches, message, details))

// `details` "reason" when it is a string (read when the status is "no_capture_time"); a value of
// another kind counts as missing.
std::optional<std::string> contextReason(const EventContext& context);

// True when `details` "approximate" is the boolean true: the matches are then approximate.
bool contextIsApproximate(const EventContext& context);

// What one element of `matches` carries. Only an object carries anything; a value of another kind
// under a key counts as missing.
std::optional<std::string> matchSummary(const JSONValue& match);    // "summary", a string
std::optional<std::string> matchConfidence(const JSONValue& match); // "confidence", a string
bool matchIsApproximate(const JSONValue& match);                    // "approximate" is true

} // namespace orvane::records
