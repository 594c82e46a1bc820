/*
 * Converts scene regions to editable polygons and back, and merges edited polygons into the
 * engine's list. The merge opens each engine region again with the same conversion and compares
 * the result with the polygon of the same id, so the two directions must agree on their defaults.
 * No state is kept between calls.
 */
#include "app-model/RegionEditRegions.h"

#include "records/PolygonPoints.h"

namespace orvane::app {

std::optional<EditablePolygon> editablePolygon(const records::SceneRegion& region) {
    if (!region.polygon) {
        return std::nullopt;
    }
    const std::vector<records::PolygonPoint> points = records::readPoints(*region.polygon);
    // Counts the points that could be read, not the raw entries; fewer than three enclose no area.
    if (points.size() <= 2) {
        return std::nullopt;
    }
    EditablePolygon out;
    out.id = region.id;
    out.kind = region.kind.value_or("terrain");
    out.label = region.label.value_or("");
    out.enabled = region.enabled.value_or(true);
    out.vertices.reserve(points.size());
    for (const records::PolygonPoint& point : points) {
        out.vertices.emplace_back(point.x, point.y);
    }
    return out;
}

records::SceneRegion sceneRegion(const EditablePolygon& polygon) {
    records::SceneRegion out;
    out.id = polygon.id;
    out.kind = polygon.kind;
    out.label = polygon.label;
    out.enabled = polygon.enabled;
    std::vector<std::vector<double>> points;
    points.reserve(polygon.vertices.size());
    for (const QPointF& vertex : polygon.vertices) {
        points.push_back({vertex.x(), vertex.y()});
    }
    out.polygon = std::move(points);
    return out;
}

std::vector<records::SceneRegion> regionsToSave(const std::vector<records::SceneRegion>& engineRegions,
                                                const std::vector<EditablePolygon>& polygons) {
    std::vector<records::SceneRegion> out;
    // Marks polygons already paired, so repeated ids match one to one in order and unpaired ones
    // can be found at the end.
    std::vector<bool> used(polygons.size(), false);
    for (const records::SceneRegion& original : engineRegions) {
        const std::optional<EditablePolygon> opened = editablePolygon(original);
        if (!opened) {
            // The editor never showed it, so the operator cannot have changed it.
            out.push_back(original);
            continue;
        }
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            if (used[i] || polygons[i].id != original.id) {
                continue;
            }
            used[i] = true;
            // Compares with the freshly opened form, defaults filled in: a region without a kind
            // opens as "terrain" and, if untouched, goes back still without one.
            out.push_back(polygons[i] == *opened ? original : sceneRegion(polygons[i]));
            break;
        }
    }
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        if (!used[i]) {
            out.push_back(sceneRegion(polygons[i]));
        }
    }
    return out;
}

} // namespace orvane::app
