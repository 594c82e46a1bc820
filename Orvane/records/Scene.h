#pragma once
// The engine's description of one camera view: where the camera stands, where it points and
// which parts of the picture are sky or ground.

#include "records/Calibration.h"
#include "records/SceneRegion.h"
#include "records/Site.h"

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct Scene {
    std::string id;
    std::optional<std::string> sourceId;
    std::optional<std::string> label;
    std::optional<Site> site;
    std::optional<Calibration> calibration;
    std::optional<std::vector<SceneRegion>> regions; // absent reads as none
    std::optional<std::int64_t> regionsVersion;
    std::optional<std::string> createdAt;
};
BOOST_DESCRIBE_STRUCT(Scene, (), (id, sourceId, label, site, calibration, regions, regionsVersion, createdAt))

// The scene's name: its label, or its id when the label is absent or empty.
std::string sceneName(const Scene& scene);

// The regions whose `enabled` is not false, in the scene's order: what the live picture draws
// when a frame brings no regions of its own.
std::vector<SceneRegion> enabledRegions(const Scene& scene);

} // namespace orvane::records
