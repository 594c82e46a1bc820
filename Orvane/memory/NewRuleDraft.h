#pragma once
// What the new-rule sheet collects, its checks (one message at a time) and the rule it sends.

#include <boost/json/object.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::memory {

struct NewRuleDraft {
    // (kind key, default label), in picker order.
    static const std::vector<std::pair<std::string, std::string>>& ruleKinds();

    std::string kind = "fixed_light_zone";
    std::string label{};
    double x = 0.5;
    double y = 0.5;
    double radius = 0.03;
    double periodS = 1.0;
    bool restrictToZone = false;
    std::string note{};

    // The rule carries a position: a zone kind, or a blink restricted to one.
    bool usesZone() const;
    // The first check that fails, or nothing.
    std::optional<std::string> problem() const;
    // The parameters of the kind: "period_s" for a blink, "x", "y" and "radius" with a position,
    // "note" for a custom note.
    boost::json::object params() const;
    // The typed label when it holds anything, else the kind's default label (the key when unknown).
    std::string chosenLabel() const;
};

} // namespace orvane::memory
