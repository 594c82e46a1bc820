#pragma once
// Where a camera stands: latitude and longitude in degrees, elevation in metres.

#include <boost/describe/class.hpp>
#include <optional>
#include <string>

namespace orvane::records {

struct Site {
    std::optional<double> lat;
    std::optional<double> lon;
    std::optional<double> elevM;
    std::optional<std::string> origin; // how the site was set; "manual" when entered by the operator
};
BOOST_DESCRIBE_STRUCT(Site, (), (lat, lon, elevM, origin))

} // namespace orvane::records
