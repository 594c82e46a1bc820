#pragma once
// Which requests a read-only connection may send: GET requests of the engine paths needed for
// watching, nothing else. Percent-encoding is undone before matching, and dot segments and characters
// that could change what a path means are refused outright.

#include <array>
#include <string_view>

namespace orvane::connection {

struct GatewayRequestPolicy {
    GatewayRequestPolicy() = delete;

    static constexpr std::array<std::string_view, 6> singleSegmentPaths{
        "health", "processor", "state", "sources", "events", "preview.mjpeg"};
    static constexpr std::array<std::string_view, 4> eventSubpaths{"tracks", "reviews", "replay", "clip"};
    static constexpr std::array<std::string_view, 4> sceneSubpaths{"stars", "reviews", "patterns", "zones"};

    // `path` is the engine path relative to the API root, with or without its leading "/", without
    // query items.
    static bool allows(std::string_view method, std::string_view path);
};

} // namespace orvane::connection
