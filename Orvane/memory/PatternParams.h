#pragma once
// Facts about rule kinds that several memory views share: the kinds whose rules always carry a
// position, and how one rule parameter reads to the operator.

#include "records/JSONValue.h"

#include <set>
#include <string>

namespace orvane::memory::PatternParams {

// "fixed_light_zone", "reflection_zone" and "ignore_zone".
const std::set<std::string>& zoneKinds();

// The display text of parameter `key` holding `value`: a period in seconds with up to 2 digits and
// " s", a coordinate or radius with up to 3 digits, an outline as its points "(x; y)", a zone's
// level and what it acts on in words, anything else as its one-line JSON text.
std::string value(const std::string& key, const records::JSONValue& value);

// The name shown for parameter `key` (Labels::patternParam).
std::string name(const std::string& key);

} // namespace orvane::memory::PatternParams
