#pragma once
// What a request that changes an engine setting was sent under: the endpoint generation (profile id
// and counter) and the engine's active source at that moment. An answer counts only while the model's
// current scope is still the one its request was sent under.

#include <cstdint>
#include <optional>
#include <string>

namespace orvane::app {

struct SettingScope {
    std::string profileID;
    std::int64_t generation = 0;
    std::optional<std::string> sourceID;

    friend bool operator==(const SettingScope&, const SettingScope&) = default;
};

} // namespace orvane::app
