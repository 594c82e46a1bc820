/*
 * Turns a rule parameter into display text by testing its key and its JSON type together. A branch
 * returns only when both fit, so a value of an unexpected type falls through to its plain JSON
 * text instead of disappearing. Lists and outlines are joined here with ", ", while the words
 * themselves come from Labels.
 */
#include "memory/PatternParams.h"

#include "presentation/Labels.h"
#include "records/Formatters.h"

#include <algorithm>
#include <cmath>

namespace orvane::memory::PatternParams {

// The set is built on the first call and shared by later ones, so callers can keep the reference
// while the program runs.
const std::set<std::string>& zoneKinds() {
    static const std::set<std::string> kinds{"fixed_light_zone", "reflection_zone", "ignore_zone"};
    return kinds;
}

namespace {

// A vertex "[x, y]" as "(x; y)": the decimal comma stays apart from the list's commas.
std::string point(const records::JSONValue& vertex) {
    // Only a pair of two finite numbers is formatted as coordinates; any other vertex keeps its
    // JSON text inside the parentheses.
    const records::JSONValue::Array* pair = vertex.arrayValue();
    if (pair && pair->size() == 2) {
        const std::optional<double> x = (*pair)[0].numberValue();
        const std::optional<double> y = (*pair)[1].numberValue();
        if (x && y && std::isfinite(*x) && std::isfinite(*y)) {
            // A no-break space keeps a point on one line when the outline wraps.
            return "(" + records::Formatters::number(*x, 3) + ";\u00A0" + records::Formatters::number(*y, 3) +
                   ")";
        }
    }
    return "(" + vertex.display() + ")";
}

// A word of the engine's, or a list of them, through `label`.
template <typename Label>
std::optional<std::string> words(const records::JSONValue& value, Label label) {
    if (const std::string* word = value.stringValue()) {
        return label(*word);
    }
    // Neither a word nor a list gives nullopt, which sends value() on to its plain JSON text.
    // Inside a list, an item that is not a string is shown as JSON while its neighbours still go
    // through `label`.
    const records::JSONValue::Array* list = value.arrayValue();
    if (!list) {
        return std::nullopt;
    }
    std::string out;
    for (const records::JSONValue& item : *list) {
        out += out.empty() ? "" : ", ";
        const std::string* word = item.stringValue();
        out += word ? label(*word) : item.display();
    }
    return out;
}

} // namespace

std::string value(const std::string& key, const records::JSONValue& value) {
    const std::optional<double> number = value.numberValue();
    if (number && key == "period_s") {
        if (!std::isfinite(*number)) {
            return "—";
        }
        return records::Formatters::number(*number, 2) + " s";
    }
    if (number && (key == "x" || key == "y" || key == "radius")) {
        return records::Formatters::number(*number, 3);
    }
    if (key == "polygon") {
        if (const records::JSONValue::Array* vertices = value.arrayValue()) {
            std::string out;
            for (const records::JSONValue& vertex : *vertices) {
                // Two vertices [0.25, 0.5] and [0.75, 0.5] read "(0,25; 0,5), (0,75; 0,5)" with a
                // decimal comma.
                out += (out.empty() ? "" : ", ") + point(vertex);
            }
            return out.empty() ? "—" : out;
        }
    }
    if (key == "level") {
        if (std::optional<std::string> shown = words(value, presentation::Labels::zoneLevel)) {
            return *shown;
        }
    }
    if (key == "acts_on") {
        if (std::optional<std::string> shown = words(value, presentation::Labels::zoneActsOn)) {
            return *shown;
        }
    }
    return value.display();
}

std::string name(const std::string& key) {
    return presentation::Labels::patternParam(key);
}

} // namespace orvane::memory::PatternParams
