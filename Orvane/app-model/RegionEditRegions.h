#pragma once
// How the region editor turns a scene's regions into editable polygons and back into the list a
// save sends.

#include "app-model/RegionEditSession.h"
#include "records/SceneRegion.h"

#include <optional>
#include <vector>

namespace orvane::app {

// The region as an editable polygon: its readable points, a missing kind read as "terrain", a
// missing label as empty and a missing `enabled` as enabled; nothing without a polygon of more than
// two readable points.
std::optional<EditablePolygon> editablePolygon(const records::SceneRegion& region);

// The polygon as a region carrying all five fields.
records::SceneRegion sceneRegion(const EditablePolygon& polygon);

// The list a save sends, in the engine's order: a region the operator did not touch (one the
// editor could not open included) exactly as the engine gave it, an edited one rebuilt from its
// polygon, a removed one left out; polygons that the engine did not give come last.
std::vector<records::SceneRegion> regionsToSave(const std::vector<records::SceneRegion>& engineRegions,
                                                const std::vector<EditablePolygon>& polygons);

} // namespace orvane::app
