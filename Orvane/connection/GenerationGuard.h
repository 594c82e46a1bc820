#pragma once
// The application model's record of its current API connection: the generation of the client in
// use and the last number given to a client. Both move forward together at every rebuild of the
// client, so `counter` always equals `current.counter` afterwards.

#include "connection/EndpointGeneration.h"

namespace orvane::connection {

struct GenerationGuard {
    EndpointGeneration current;
    std::int64_t counter = 0;

    friend bool operator==(const GenerationGuard&, const GenerationGuard&) = default;
};

} // namespace orvane::connection
