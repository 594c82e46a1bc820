/*
 * Compares the sources first; a difference there returns true before any generation is read.
 */
#include "records/EngineState.h"

namespace orvane::records {

bool pictureChanged(const std::optional<EngineState>& held, const EngineState& next) {
    const std::optional<std::string> heldSource = held ? held->activeSourceId : std::nullopt;
    if (heldSource != next.activeSourceId)
        return true;
    if (!held || !held->capture || !held->capture->generation)
        return false;
    const std::optional<std::int64_t> nextGeneration = next.capture ? next.capture->generation : std::nullopt;
    // With 4 held, 5 or an absent generation gives true, 4 gives false.
    return nextGeneration != held->capture->generation;
}

} // namespace orvane::records
