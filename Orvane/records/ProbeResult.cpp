/*
 * Builds the request body for each way of probing a source, and the result that stands in when the
 * request itself fails. The three body functions are independent, and the caller picks the one
 * that fits its source.
 */
#include "records/ProbeResult.h"

#include "records/Source.h"

namespace orvane::records {

ProbeResult probeFailure(std::string message) {
    ProbeResult result;
    result.ok = false;
    result.message = std::move(message);
    return result;
}

boost::json::object cameraProbeBody(const std::string& deviceId,
                                    const std::optional<CameraOptions>& options) {
    boost::json::object body;
    body["device"] = boost::json::object{{"id", deviceId}};
    if (options) {
        boost::json::object camera;
        if (options->width)
            camera["width"] = *options->width;
        if (options->height)
            camera["height"] = *options->height;
        if (options->fps)
            camera["fps"] = *options->fps;
        // Options that are present but have no field set add nothing, so the body is the same as
        // without options.
        if (!camera.empty())
            body["options"] = boost::json::object{{"camera", std::move(camera)}};
    }
    return body;
}

boost::json::object addressProbeBody(const std::string& url) {
    return boost::json::object{{"url", url}};
}

boost::json::object fileProbeBody(std::string_view path) {
    constexpr std::string_view blanks = " \t";
    const auto first = path.find_first_not_of(blanks);
    // A path of blanks only becomes empty, and the key is still sent. Otherwise " /v.mp4 " has its
    // first kept character at 1 and its last at 6, giving a length of 6.
    if (first == std::string_view::npos)
        path = {};
    else
        path = path.substr(first, path.find_last_not_of(blanks) - first + 1);
    return boost::json::object{{"path", path}};
}

} // namespace orvane::records
