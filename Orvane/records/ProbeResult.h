#pragma once
// The outcome of the engine opening a candidate source and reading one frame from it (POST
// /sources/probe), and the bodies the application sends to ask for one.

#include <boost/describe/class.hpp>
#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::records {

// Defined in "records/Source.h".
struct CameraOptions;

struct ProbeResult {
    // A frame size and rate the engine remembers for the source.
    struct Geometry {
        std::optional<std::int64_t> width;
        std::optional<std::int64_t> height;
        std::optional<double> fps;
    };

    // true: the test passed; false or absent: it failed.
    std::optional<bool> ok;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<double> fps;
    std::optional<double> durationS;
    std::optional<std::string> codec;
    std::optional<std::string> message;
    std::optional<std::string> code;
    std::optional<std::string> kind;
    std::optional<bool> live;
    std::optional<std::string> captureState;
    std::optional<Geometry> cachedGeometry;
};
BOOST_DESCRIBE_STRUCT(ProbeResult::Geometry, (), (width, height, fps))
BOOST_DESCRIBE_STRUCT(ProbeResult, (),
                      (ok, width, height, fps, durationS, codec, message, code, kind, live, captureState,
                       cachedGeometry))

// The outcome of a probe request that failed: not ok, the failure's message, nothing else (the code of an
// engine error is not carried over).
ProbeResult probeFailure(std::string message);

// Probe bodies are plain JSON objects; none names a source kind.

// A local camera: {"device": {"id": ...}}, plus {"options": {"camera": {...}}} with whichever of
// width, height and fps are set, only when at least one is.
boost::json::object cameraProbeBody(const std::string& deviceId, const std::optional<CameraOptions>& options);

// A stream or page address: {"url": ...}, as given.
boost::json::object addressProbeBody(const std::string& url);

// A file on the engine's machine: {"path": ...}, trimmed of leading and trailing spaces and tabs.
boost::json::object fileProbeBody(std::string_view path);

} // namespace orvane::records
