#pragma once
// One version of a scene's astrometric direction calibration, with the last star review recorded
// in the scene. Angles in degrees, residuals in arcminutes or picture pixels as named.

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

// A recorded comparison of the scene's nearly fixed lights with the catalogue stars projected
// through the calibration.
struct StarReview {
    std::optional<std::string> at;
    std::optional<std::string> atUtc;
    std::optional<std::int64_t> points;
    std::optional<std::int64_t> matched;
    std::optional<double> medianResidualPx;
    std::optional<double> medianResidualArcmin;
    std::optional<double> maxPx;
};
BOOST_DESCRIBE_STRUCT(StarReview, (),
                      (at, atUtc, points, matched, medianResidualPx, medianResidualArcmin, maxPx))

struct Calibration {
    std::optional<std::int64_t> version;
    std::optional<std::string> quality; // "validated", "approximate" or "none"; absent reads like "none"
    std::optional<double> centerAzDeg;
    std::optional<double> centerAltDeg;
    std::optional<double> rollDeg;
    std::optional<double> fovHDeg;
    std::optional<std::int64_t> imageWidth;
    std::optional<std::int64_t> imageHeight;
    std::optional<double> residualArcmin;   // absent: not measured
    std::optional<std::string> validatedAt; // absent: never validated
    std::optional<std::string> notes;
    std::optional<StarReview> starReview;
};
BOOST_DESCRIBE_STRUCT(Calibration, (),
                      (version, quality, centerAzDeg, centerAltDeg, rollDeg, fovHDeg, imageWidth, imageHeight,
                       residualArcmin, validatedAt, notes, starReview))

// True only for a calibration matched against stars ("validated").
bool isValidated(const Calibration& calibration);

} // namespace orvane::records
