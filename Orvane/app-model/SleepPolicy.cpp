/*
 * Decides whether to keep the computer awake from a single watch reading; without a connection or
 * a known capture state it does not.
 */
#include "app-model/SleepPolicy.h"

#include <algorithm>

namespace orvane::app {

bool SleepPolicy::shouldHold(const LocalCaptureWatch& watch) {
    if (!watch.connected || !watch.captureState) {
        return false;
    }
    return std::ranges::find(capturingStates, std::string_view(*watch.captureState)) != capturingStates.end();
}

} // namespace orvane::app
