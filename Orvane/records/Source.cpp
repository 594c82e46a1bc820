/*
 * Resolves a source's location by falling through its optional fields, testing presence, not
 * content.
 */
#include "records/Source.h"

namespace orvane::records {

std::string Source::locationText() const {
    if (path)
        return *path;
    if (urlMasked)
        return *urlMasked;
    if (device)
        return device->displayName();
    return "\u2014";
}

} // namespace orvane::records
