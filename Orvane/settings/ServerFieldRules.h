#pragma once
// What the server fields of the monitoring tab accept: a listen address and a port the engine can
// bind. Each rule answers the Portuguese sentence shown under its field, or nothing when the value
// holds.

#include <cstdint>
#include <optional>
#include <string>

namespace orvane::settings::ServerFieldRules {

// A port from 1 to 65535.
std::optional<std::string> portProblem(std::int64_t port);

// An IPv4 address in four dotted numbers, an IPv6 address, or a host name (labels of letters, digits
// and hyphens, the last one not all digits). Surrounding spaces are not part of what is judged.
std::optional<std::string> bindHostProblem(const std::string& host);

} // namespace orvane::settings::ServerFieldRules
