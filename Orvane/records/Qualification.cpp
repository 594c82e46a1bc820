/*
 * Translates the older region kind on reading, leaving the record itself as sent.
 */
#include "records/Qualification.h"

namespace orvane::records {

std::optional<std::string> regionContextKind(const RegionContext& region) {
    if (region.kind == "exclude")
        return std::string("terrain");
    // An absent kind stays absent.
    return region.kind;
}

} // namespace orvane::records
