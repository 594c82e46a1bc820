#pragma once
// Catalogue stars projected into a picture, as carried by the live overlay, the "tracks" stream
// message and the calibration review result.

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct OverlayStar {
    std::optional<std::int64_t> hip;
    std::optional<std::string> name;
    std::optional<double> mag;
    std::optional<double> x; // in the pixel space of the record that carries the star
    std::optional<double> y;
};
BOOST_DESCRIBE_STRUCT(OverlayStar, (), (hip, name, mag, x, y))

struct OverlayStars {
    // "ok", "no_capture_time", "no_calibration", "no_site", "catalog_missing", "disabled", ...
    std::optional<std::string> status;
    std::optional<std::string> message;
    std::optional<std::string> atUtc;
    std::optional<bool> approximate;
    std::optional<std::vector<OverlayStar>> items;
};
BOOST_DESCRIBE_STRUCT(OverlayStars, (), (status, message, atUtc, approximate, items))

// Only a projection whose status is "ok" lets stars be drawn.
bool starsDrawable(const OverlayStars& stars);

// The last known star overlay after a message or frame that may carry stars: new stars replace
// it, an absent value leaves it as it was (absence never clears it).
std::optional<OverlayStars> updatedStars(std::optional<OverlayStars> last,
                                         const std::optional<OverlayStars>& incoming);

// The star's name to show: `name`, else "HIP " and its catalogue number, else nothing.
std::optional<std::string> starName(const OverlayStar& star);

} // namespace orvane::records
