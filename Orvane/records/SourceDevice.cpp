/*
 * Chooses a device's label, treating an empty name like a missing one.
 */
#include "records/SourceDevice.h"

namespace orvane::records {

std::string SourceDevice::displayName() const {
    if (name && !name->empty())
        return *name;
    return id;
}

} // namespace orvane::records
