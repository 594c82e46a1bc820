#pragma once
// Whether this user may open the video capture devices of this computer. There is no per-program
// camera permission here: read and write access to the /dev/video* device nodes decides, as the
// kernel checks it (file mode, group, the seat's access list).
//
// Nothing here asks the operator anything or opens a device: it only looks at the nodes.

#include <filesystem>
#include <functional>

namespace orvane::platform {

struct VideoDeviceScan {
    // Nodes named "video" and a number.
    int devices = 0;
    // Of those, the ones this user may read and write.
    int accessible = 0;
    // Refused by the node's file mode, group or access list (EACCES), which the owner can change.
    int refusedByPermissions = 0;
    // Refused for another reason (a read-only or sandboxed /dev, EPERM, ...).
    int refusedOtherwise = 0;
};

// The errno of a read-and-write access check of `node`, 0 when access is granted.
using AccessCheck = std::function<int(const std::filesystem::path& node)>;
int checkReadWriteAccess(const std::filesystem::path& node);

// Looks at the video nodes in `folder` ("/dev" on a running system). A folder that cannot be read
// counts as having no nodes.
VideoDeviceScan scanVideoDevices(const std::filesystem::path& folder = "/dev",
                                 const AccessCheck& access = checkReadWriteAccess);

} // namespace orvane::platform
