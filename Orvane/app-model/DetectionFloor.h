#pragma once
// The status lines shown beside the detection controls, made from the detector's report on how it
// separates sky from ground (the detection section of the engine state).

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace orvane::app {

struct DetectionFloor {
    DetectionFloor() = delete;

    // Where the separation between sky and ground comes from and, when known, where it lies as a whole
    // percentage of the frame height. A height that is not finite, or whose percentage is not a
    // whole number that fits, is left out as if unknown.
    static std::string modeLine(const std::optional<std::string>& floorMode,
                                const std::optional<double>& floorHorizonY);

    // What the operator should know about the annotations, for the modes that depend on them.
    static std::optional<std::string> reasonLine(const std::optional<std::string>& floorMode,
                                                 const std::optional<std::string>& floorReason);

    // "3 luzes por quadro", with " · 2 no céu" when the sky band is counted.
    static std::optional<std::string>
    countText(const std::optional<std::int64_t>& nObservations,
              const std::optional<std::map<std::string, std::int64_t>>& bands);
};

} // namespace orvane::app
