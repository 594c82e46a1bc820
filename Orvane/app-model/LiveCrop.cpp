/*
 * Folds the six fields that equality compares into one seed; a field hashed here but not compared
 * there would let equal crops hash apart.
 */
#include "app-model/LiveCrop.h"

std::size_t std::hash<orvane::app::LiveCrop>::operator()(const orvane::app::LiveCrop& crop) const noexcept {
    std::size_t seed = 0;
    const auto mix = [&seed](std::size_t value) {
        // The shifted seed makes the order of the calls count, and the constant lets even a zero
        // value change a zero seed.
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    // An optional is fed as a presence mark, then its value when present.
    const auto mixOptional = [&mix](const auto& value) {
        mix(value.has_value() ? 1 : 0);
        if (value) {
            mix(std::hash<std::decay_t<decltype(*value)>>{}(*value));
        }
    };
    mix(std::hash<std::string>{}(crop.trackID));
    mixOptional(crop.sourceID);
    mix(std::hash<std::string>{}(crop.profileID));
    mix(std::hash<std::int64_t>{}(crop.generation));
    mixOptional(crop.captureGeneration);
    mix(std::hash<std::int64_t>{}(crop.frameSeq));
    return seed;
}
