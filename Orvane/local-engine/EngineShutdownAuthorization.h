#pragma once
// Leave to stop the engine process on this computer, bound to the endpoint generation that was
// current when the operator was asked, so that a shutdown can only be sent to the connection the
// operator saw.

#include "connection/EndpointGeneration.h"
#include "connection/ProcessorProfile.h"

#include <optional>
#include <string>

namespace orvane::local_engine {

struct EngineShutdownAuthorization {
    connection::EndpointGeneration generation;

    // The profile is the trusted engine on this computer (no gateway, kind local, a valid address on
    // a loopback host) and the engine says that nothing but the application keeps it alive: its
    // supervisor is exactly "app" or "none".
    static bool canShutdown(const connection::ProcessorProfile& profile,
                            const std::optional<std::string>& supervisor);

    // Profile id and origin are those of the generation.
    static bool profileMatches(const connection::ProcessorProfile& profile,
                               const connection::EndpointGeneration& generation);

    bool operator==(const EngineShutdownAuthorization&) const = default;
};

} // namespace orvane::local_engine
