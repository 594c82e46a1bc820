#pragma once
// The result of checking a scene's direction calibration against the sky: for each nearly fixed
// light measured, the nearest bright catalogue star projected with the calibration and how far
// apart they are. Pixels are those of the frames the engine measured; angles in arcminutes.

#include "records/OverlayStars.h"

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct StarResidual {
    std::optional<double> x;
    std::optional<double> y;
    std::optional<std::string> trackId;
    std::optional<std::string> label;
    std::optional<OverlayStar> star; // absent: no projected star within the matching radius
    std::optional<double> residualPx;
};
BOOST_DESCRIBE_STRUCT(StarResidual, (), (x, y, trackId, label, star, residualPx))

struct CalibrationReviewResult {
    std::optional<OverlayStars> stars;
    std::optional<std::string> atUtc;
    std::optional<std::string> pointsSource; // "request", "active_near_fixed_tracks", "none", ...
    std::optional<std::int64_t> points;
    std::optional<std::vector<StarResidual>> residuals;
    std::optional<std::int64_t> matched;
    std::optional<double> medianResidualPx; // absent: nothing could be measured
    std::optional<double> medianResidualArcmin;
    std::optional<double> maxPx;
    std::optional<bool> approximate;
    std::optional<bool> recorded;
    std::optional<std::string> message;
};
BOOST_DESCRIBE_STRUCT(CalibrationReviewResult, (),
                      (stars, atUtc, pointsSource, points, residuals, matched, medianResidualPx,
                       medianResidualArcmin, maxPx, approximate, recorded, message))

// The matching radius assumed when the result does not give one, in pixels.
inline constexpr double defaultMatchingRadiusPx = 40;

std::int64_t measuredPoints(const CalibrationReviewResult& result); // 0 when absent
std::int64_t matchedPoints(const CalibrationReviewResult& result);  // 0 when absent
double matchingRadiusPx(const CalibrationReviewResult& result);     // 40 when absent

// A measured point is named by its label, else by the id of the track that gave it.
std::optional<std::string> residualName(const StarResidual& residual);

} // namespace orvane::records
