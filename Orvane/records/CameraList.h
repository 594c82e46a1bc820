#pragma once
// The engine's listing of the cameras of its machine (GET /sources/cameras) with the outcome of that
// listing. A listing opens no camera; only a probe does.

#include "records/SourceDevice.h"

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct CameraDevice {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::int64_t> index;
    std::optional<std::string> kind;
    std::optional<std::int64_t> sameName;
    std::optional<bool> ambiguous;
    std::optional<bool> prefixConflict;
    // false: the device cannot be chosen; absent or true: it can.
    std::optional<bool> selectable;
    std::optional<std::string> reason;
    std::optional<std::string> message;
};
BOOST_DESCRIBE_STRUCT(CameraDevice, (),
                      (id, name, index, kind, sameName, ambiguous, prefixConflict, selectable, reason,
                       message))

struct CameraList {
    std::optional<bool> supported;
    std::optional<std::string> platform;
    // "ok" with `supported` true lets the devices be shown; "enumeration_failed" is also the code of the
    // list the application makes itself when the listing fails.
    std::optional<std::string> code;
    std::optional<std::string> message;
    std::optional<std::string> detail;
    std::optional<std::string> checkedAt;
    std::optional<std::string> host;
    std::optional<std::vector<CameraDevice>> devices;
    std::optional<std::vector<CameraDevice>> otherDevices;
    std::optional<SourceDevice> activeDevice;
};
BOOST_DESCRIBE_STRUCT(CameraList, (),
                      (supported, platform, code, message, detail, checkedAt, host, devices, otherDevices,
                       activeDevice))

// The list the application keeps when a listing fails (transport, engine error or unreadable answer):
// not supported, code "enumeration_failed", the failure's message, nothing else.
CameraList cameraListFailure(std::string message);

} // namespace orvane::records
