/*
 * Two stateless checks gate a shutdown: one asks whether the engine is local and not kept alive by
 * a supervisor, the other whether a profile still belongs to the endpoint generation held.
 */
#include "local-engine/EngineShutdownAuthorization.h"

namespace orvane::local_engine {

bool EngineShutdownAuthorization::canShutdown(const connection::ProcessorProfile& profile,
                                              const std::optional<std::string>& supervisor) {
    if (!profile.isTrustedLocal()) {
        return false;
    }
    // An absent supervisor equals neither text, so silence refuses.
    return supervisor == std::optional<std::string>("app") ||
           supervisor == std::optional<std::string>("none");
}

bool EngineShutdownAuthorization::profileMatches(const connection::ProcessorProfile& profile,
                                                 const connection::EndpointGeneration& generation) {
    return profile.id == generation.profileID && profile.origin == generation.origin;
}

} // namespace orvane::local_engine
