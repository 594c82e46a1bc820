#pragma once
// The engine on this computer as last seen: whether it answered and its capture state.

#include <optional>
#include <string>

namespace orvane::app {

struct LocalCaptureWatch {
    bool connected = false;
    // The capture state word of that engine's state.
    std::optional<std::string> captureState;

    friend bool operator==(const LocalCaptureWatch&, const LocalCaptureWatch&) = default;
};

} // namespace orvane::app
