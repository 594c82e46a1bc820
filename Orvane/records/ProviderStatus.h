#pragma once
// What the engine last found out about its language-model provider. The engine state carries it, and
// so does the answer of the providers endpoint ("records/Provider.h").

#include <boost/describe/class.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

// Each flag is true, false or absent (not determined).
struct ProviderCapabilities {
    std::optional<bool> text;
    std::optional<bool> vision;
    std::optional<bool> structured;
    // Absent counts as remote.
    std::optional<bool> local;
};
BOOST_DESCRIBE_STRUCT(ProviderCapabilities, (), (text, vision, structured, local))

struct ProviderStatus {
    // "not_configured" (also when absent), "unavailable", "model_missing", "ready", "error".
    std::optional<std::string> state;
    std::optional<std::vector<std::string>> models;
    std::optional<ProviderCapabilities> capabilities;
    std::optional<std::string> message;
    std::optional<std::string> checkedAt;
};
BOOST_DESCRIBE_STRUCT(ProviderStatus, (), (state, models, capabilities, message, checkedAt))

} // namespace orvane::records
