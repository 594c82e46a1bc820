#pragma once
// A drawn sky or ground region of a scene, and the body that replaces a scene's region set.
// Polygon points are fractions (0 to 1) of the picture's width and height from its top-left
// corner; the outline closes from the last point back to the first.

#include "records/PolygonPoints.h"

#include <boost/describe/class.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct SceneRegion {
    std::string id;
    std::optional<std::string> kind; // "sky" or "terrain"; a missing kind is ground
    std::optional<std::string> label;
    std::optional<bool> enabled; // absent counts as enabled
    std::optional<std::vector<std::vector<double>>> polygon;
};
BOOST_DESCRIBE_STRUCT(SceneRegion, (), (id, kind, label, enabled, polygon))

// The body of a region save: the complete new region set. `regions` is always written, so an
// empty list clears the scene's regions. Never compared.
struct RegionsBody {
    using Wrapper = void;

    std::vector<SceneRegion> regions;
};
BOOST_DESCRIBE_STRUCT(RegionsBody, (), (regions))

// A fresh region id: "reg_" and eight characters of a-z0-9, drawn uniformly from the system's
// cryptographically secure random source. Throws std::runtime_error when that source fails.
std::string newSceneRegionID();

// Only `enabled` false disables a region.
bool isRegionEnabled(const SceneRegion& region);

// "sky" is sky; every other kind, a missing one included, is ground.
bool isSkyRegion(const SceneRegion& region);

// The number of point arrays in the polygon, readable or not (0 without a polygon).
std::size_t polygonPointCount(const SceneRegion& region);

// The points an editor can work on, or nothing when the region has no polygon or fewer than 3
// readable points.
std::optional<std::vector<PolygonPoint>> editablePoints(const SceneRegion& region);

} // namespace orvane::records
