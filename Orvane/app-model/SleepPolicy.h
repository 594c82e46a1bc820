#pragma once
// When the engine on this computer keeps it awake: while it answers and its capture is live or
// replaying a file.

#include "app-model/LocalCaptureWatch.h"

#include <array>
#include <string_view>

namespace orvane::app {

class SleepPolicy {
public:
    SleepPolicy() = delete;

    // Compared exactly, letter case included.
    static constexpr std::array<std::string_view, 2> capturingStates{"live", "replaying"};

    static bool shouldHold(const LocalCaptureWatch& watch);
};

} // namespace orvane::app
