/*
 * Falls through to the required id, so a candidate without name or host still gets text.
 */
#include "records/CameraDiscovery.h"

namespace orvane::records {

std::string candidateDisplayName(const DiscoveryCandidate& candidate) {
    if (candidate.name && !candidate.name->empty())
        return *candidate.name;
    if (candidate.host)
        return *candidate.host;
    return candidate.id;
}

} // namespace orvane::records
