#pragma once
// One explanation of an event. Hypotheses carry no numeric confidence: `strength` is a word.

#include <boost/describe/class.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct Hypothesis {
    std::optional<std::string> kind;
    std::optional<std::string> strength; // "fraca", "moderada" or "forte"
    std::optional<std::vector<std::string>> reasons;
    std::optional<std::vector<std::string>> notExcluded;
    std::optional<std::string> source; // "llm" for the language model, else the engine's own rules
};
BOOST_DESCRIBE_STRUCT(Hypothesis, (), (kind, strength, reasons, notExcluded, source))

// True when the language model proposed the hypothesis (`source` exactly "llm").
bool isLanguageModelHypothesis(const Hypothesis& hypothesis);

// Steps lit on the strength meter: 1 for "fraca", 2 for "moderada", 3 for "forte", 0 otherwise.
int strengthSteps(const Hypothesis& hypothesis);

} // namespace orvane::records
