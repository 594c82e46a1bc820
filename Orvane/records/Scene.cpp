/*
 * Derives a scene's display name and its enabled regions from optional fields.
 */
#include "records/Scene.h"

namespace orvane::records {

std::string sceneName(const Scene& scene) {
    if (scene.label && !scene.label->empty())
        return *scene.label;
    return scene.id;
}

std::vector<SceneRegion> enabledRegions(const Scene& scene) {
    std::vector<SceneRegion> regions;
    // Absent regions give an empty list; the results are copies, independent of the scene.
    if (scene.regions)
        for (const auto& region : *scene.regions)
            if (isRegionEnabled(region))
                regions.push_back(region);
    return regions;
}

} // namespace orvane::records
