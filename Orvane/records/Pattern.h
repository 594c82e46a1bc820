#pragma once
// A rule or zone of a scene's memory. `params` and `history` are free-form: their keys stay
// exactly as the engine sent them ("period_s" stays "period_s").

#include "records/JSONValue.h"
#include "records/PolygonPoints.h"

#include <boost/describe/class.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct Pattern {
    std::string id;
    std::optional<std::string> sceneId;
    // "fixed_light_zone", "recurring_blink", "reflection_zone", "ignore_zone", "custom_note", ...
    std::optional<std::string> kind;
    std::optional<std::string> label;
    std::optional<std::string> origin; // "human_review", "system_suggestion", "previous_scene"
    std::optional<std::string> state;  // "active", "review", "outdated", "forgotten"
    // "period_s", "x", "y", "radius", "note", "level", "polygon", and whatever else the engine keeps.
    std::optional<std::map<std::string, JSONValue>> params;
    std::optional<std::vector<std::string>> evidenceEventIds;
    std::optional<bool> useAsContext;
    std::optional<std::string> createdAt;
    std::optional<std::string> updatedAt;
    std::optional<std::vector<JSONValue>> history;
};
BOOST_DESCRIBE_STRUCT(Pattern, (),
                      (id, sceneId, kind, label, origin, state, params, evidenceEventIds, useAsContext,
                       createdAt, updatedAt, history))

// The operator's wish to use the rule as context takes effect only when `useAsContext` is true and
// the state is absent, "active" or "review".
bool isUsedAsContext(const Pattern& pattern);

// A parameter by its key exactly as sent, or nothing.
const JSONValue* patternParam(const Pattern& pattern, const std::string& key);

// What a zone does, from its "level" parameter.
enum class ZoneLevel {
    ignore,  // "ignorar": nothing there becomes an event
    silence, // "silenciar": events still arise, without video and without notice
    context, // "contexto", any other value or none: the zone's name is only written on the event
};
ZoneLevel zoneLevel(const Pattern& pattern);

// The zone editor draws only zones whose state is "active" and whose `useAsContext` is not false.
bool isZoneDrawn(const Pattern& pattern);

// The outline in the "polygon" parameter: only entries that are arrays of exactly two finite
// numbers, both between 0 and 1 inclusive, are kept; a "polygon" that is not an array gives none.
std::vector<PolygonPoint> zoneOutline(const Pattern& pattern);

} // namespace orvane::records
