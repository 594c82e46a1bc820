#pragma once
// What the engine accepts in the numeric fields of the settings tabs, so that a field refuses where it
// is typed what the engine would refuse on saving, in the engine's own words.

#include <optional>
#include <string>

namespace orvane::settings::NumberRules {

// The largest size on disk, in megabytes, that the engine takes (a petabyte).
inline constexpr double maxDiskMb = 1e9;
// The longest time limit of the language-model provider, in seconds.
inline constexpr double maxProviderTimeoutS = 3600;

// A size on disk in megabytes, from 0 to `maxDiskMb`; `name` is the field's label.
std::optional<std::string> megabytesProblem(const std::string& name, double megabytes);

// The provider's time limit: more than 0, at most `maxProviderTimeoutS`.
std::optional<std::string> providerTimeoutProblem(double seconds);

} // namespace orvane::settings::NumberRules
