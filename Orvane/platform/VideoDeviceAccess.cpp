/*
 * Counts the video device nodes directly inside a folder and sorts them by what an access check
 * answers for each. The scan filters entries by name and kind first, then hands each remaining
 * path to the check.
 */
#include "platform/VideoDeviceAccess.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <unistd.h>

namespace orvane::platform {

namespace {

bool isVideoNodeName(const std::string& name) {
    constexpr std::string_view prefix = "video";
    // "video0" passes this test, "video" does not: without a digit the all_of below would run over
    // an empty range and answer true.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

int checkReadWriteAccess(const std::filesystem::path& node) {
    return ::access(node.c_str(), R_OK | W_OK) == 0 ? 0 : errno;
}

VideoDeviceScan scanVideoDevices(const std::filesystem::path& folder, const AccessCheck& access) {
    VideoDeviceScan scan;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return scan;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        if (!isVideoNodeName(entry.path().filename().string())) {
            continue;
        }
        // A kind that cannot be read does not throw and counts as no directory, so the node is
        // still counted.
        std::error_code kindError;
        if (entry.is_directory(kindError)) {
            continue;
        }
        ++scan.devices;
        const int refusal = access(entry.path());
        if (refusal == 0) {
            ++scan.accessible;
        } else if (refusal == EACCES) {
            ++scan.refusedByPermissions;
        } else {
            ++scan.refusedOtherwise;
        }
    }
    return scan;
}

} // namespace orvane::platform
