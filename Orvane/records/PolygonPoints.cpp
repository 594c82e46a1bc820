/*
 * Converts number lists to points in their given order; skipped entries shift later ones, so
 * indexes need not match the input.
 */
#include "records/PolygonPoints.h"

namespace orvane::records {

std::vector<PolygonPoint> readPoints(const std::vector<std::vector<double>>& entries) {
    std::vector<PolygonPoint> points;
    points.reserve(entries.size());
    for (const auto& entry : entries)
        if (entry.size() >= 2)
            points.push_back({entry[0], entry[1]});
    return points;
}

} // namespace orvane::records
