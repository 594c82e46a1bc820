#pragma once
// Names one API connection of the application with one engine: the profile it was built for, that
// profile's origin at the time, and the connection's number. Every API client carries one, and an
// asynchronous result is applied only while its generation still equals the current one in all three
// fields.
//
// The application numbers its own clients from 1 upward; a client built for a one-off check carries
// a number none of those ever has (-1 for the connection test of a profile being edited, 0 with
// empty texts for a probe of the engine on this machine).

#include <cstdint>
#include <functional>
#include <string>

namespace orvane::connection {

struct EndpointGeneration {
    std::string profileID;
    std::string origin;
    std::int64_t counter = 0;

    friend bool operator==(const EndpointGeneration&, const EndpointGeneration&) = default;
};

} // namespace orvane::connection

template <>
struct std::hash<orvane::connection::EndpointGeneration> {
    std::size_t operator()(const orvane::connection::EndpointGeneration& generation) const noexcept {
        std::size_t seed = std::hash<std::string>{}(generation.profileID);
        const auto mix = [&seed](std::size_t value) {
            seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        };
        mix(std::hash<std::string>{}(generation.origin));
        mix(std::hash<std::int64_t>{}(generation.counter));
        return seed;
    }
};
