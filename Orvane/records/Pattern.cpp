/*
 * Answers how a memory rule takes effect, from its state, its context flag and its free-form
 * parameters. zoneLevel and zoneOutline both go through patternParam, then check the JSON type
 * themselves, so a parameter of the wrong type is treated like a missing one.
 */
#include "records/Pattern.h"

#include <cmath>

namespace orvane::records {

namespace {

bool isUnitFraction(std::optional<double> value) {
    return value && std::isfinite(*value) && *value >= 0.0 && *value <= 1.0;
}

} // namespace

bool isUsedAsContext(const Pattern& pattern) {
    return pattern.useAsContext == true &&
           (!pattern.state || pattern.state == "active" || pattern.state == "review");
}

const JSONValue* patternParam(const Pattern& pattern, const std::string& key) {
    if (!pattern.params)
        return nullptr;
    auto found = pattern.params->find(key);
    // The pointer refers into the pattern's own map, so it must not outlive the pattern or a
    // change to `params`.
    return found == pattern.params->end() ? nullptr : &found->second;
}

ZoneLevel zoneLevel(const Pattern& pattern) {
    const JSONValue* level = patternParam(pattern, "level");
    const std::string* text = level ? level->stringValue() : nullptr;
    if (text && *text == "ignorar")
        return ZoneLevel::ignore;
    if (text && *text == "silenciar")
        return ZoneLevel::silence;
    return ZoneLevel::context;
}

bool isZoneDrawn(const Pattern& pattern) {
    // Absent values count differently than in isUsedAsContext: here an absent state hides the
    // zone, and an absent `useAsContext` lets it be drawn.
    return pattern.state == "active" && pattern.useAsContext != false;
}

std::vector<PolygonPoint> zoneOutline(const Pattern& pattern) {
    std::vector<PolygonPoint> points;
    const JSONValue* polygon = patternParam(pattern, "polygon");
    const JSONValue::Array* entries = polygon ? polygon->arrayValue() : nullptr;
    if (!entries)
        return points;
    for (const auto& entry : *entries) {
        const JSONValue::Array* pair = entry.arrayValue();
        // Stricter than readPoints: a third number drops the entry instead of being ignored.
        if (!pair || pair->size() != 2)
            continue;
        auto x = (*pair)[0].numberValue();
        auto y = (*pair)[1].numberValue();
        if (isUnitFraction(x) && isUnitFraction(y))
            points.push_back({*x, *y});
    }
    return points;
}

} // namespace orvane::records
