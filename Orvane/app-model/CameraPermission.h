#pragma once
// The camera permission of this application and what it lets the camera controls do.
//
// On this system no program is granted the camera by itself: read and write access to the video
// device nodes decides (platform/VideoDeviceAccess). The four states map onto that reading:
// - authorized: a video device may be opened;
// - noDevices: this computer has no video device at all, so nothing refuses either (whether a camera
//   is there is the engine's to say; network cameras, links and files need none);
// - denied: every video device refuses this user by its file mode, group or access list;
// - restricted: the devices refuse this user for another reason (a read-only or sandboxed /dev);
// - notDetermined: not looked at yet; the model reads the devices only when the operator acts.
//
// The permission matters only for an engine that runs on this computer; an engine elsewhere opens
// its own cameras.

#include "platform/VideoDeviceAccess.h"

#include <filesystem>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <string_view>

namespace orvane::app {

enum class CameraPermission { notDetermined, denied, restricted, authorized, noDevices };

// "notDetermined", "denied", "restricted", "authorized", "noDevices".
std::string_view rawValue(CameraPermission permission);
// Denied or restricted.
bool isRefused(CameraPermission permission);

// What the camera controls may do.
struct CameraAccessDecision {
    CameraPermission permission = CameraPermission::notDetermined;
    // A camera may be opened (tested or activated) without further steps.
    bool canActivate = false;
    // The devices were not looked at yet: the operator must ask explicitly.
    bool needsExplicitRequest = false;
    // The title of the one action offered, if any.
    std::optional<std::string> actionTitle;
    std::string explanation;

    friend bool operator==(const CameraAccessDecision&, const CameraAccessDecision&) = default;
};

struct CameraAccessPolicy {
    static CameraAccessDecision decide(CameraPermission permission, bool engineIsLocal);
};

// What touches the system: reading the permission, asking for it and showing where it is changed.
// The model holds one; tests give it their own.
class CameraAccess {
public:
    virtual ~CameraAccess() = default;
    // The permission as the system has it now. Asks nobody.
    virtual CameraPermission status() = 0;
    // Settles a permission not yet determined and answers the result; a determined one is answered
    // at once. Never fails.
    virtual QCoro::Task<CameraPermission> request() = 0;
};

// The permission read from the video device nodes of this computer.
class SystemCameraAccess final : public CameraAccess {
public:
    explicit SystemCameraAccess(std::filesystem::path deviceFolder = "/dev",
                                platform::AccessCheck access = platform::checkReadWriteAccess);

    CameraPermission status() override;
    // Nothing here asks the operator: the devices are read again.
    QCoro::Task<CameraPermission> request() override;

    // The permission a scan of the device nodes stands for.
    static CameraPermission permission(const platform::VideoDeviceScan& scan);

private:
    std::filesystem::path deviceFolder_;
    platform::AccessCheck access_;
};

} // namespace orvane::app
