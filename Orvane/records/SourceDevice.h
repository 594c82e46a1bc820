#pragma once
// A camera device of the engine's machine. Used by a source, by the capture status and by the camera
// list, each of which includes this header rather than the one of the others.

#include <boost/describe/class.hpp>
#include <optional>
#include <string>

namespace orvane::records {

struct SourceDevice {
    std::string id;
    std::optional<std::string> name;

    // `name` when present and not empty, else `id`. Nothing is trimmed.
    std::string displayName() const;
};
BOOST_DESCRIBE_STRUCT(SourceDevice, (), (id, name))

} // namespace orvane::records
