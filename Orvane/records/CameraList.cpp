/*
 * Builds a failed listing whose device lists stay absent rather than empty.
 */
#include "records/CameraList.h"

namespace orvane::records {

CameraList cameraListFailure(std::string message) {
    CameraList list;
    list.supported = false;
    list.code = "enumeration_failed";
    list.message = std::move(message);
    return list;
}

} // namespace orvane::records
