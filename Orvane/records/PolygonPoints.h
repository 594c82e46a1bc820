#pragma once
// Points travel as arrays of numbers whose element 0 is x and element 1 is y; an entry with fewer
// than two numbers is skipped and numbers after the second are not read.

#include <vector>

namespace orvane::records {

struct PolygonPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const PolygonPoint&, const PolygonPoint&) = default;
};

std::vector<PolygonPoint> readPoints(const std::vector<std::vector<double>>& entries);

} // namespace orvane::records
