#pragma once
// The gateway profile of a server linked into another one: the linked engine, reached read-only
// at the via server's origin through "/api/v1/peers/<link id>/proxy".

#include "connection/ProcessorProfile.h"
#include "records/LinkedProcessor.h"

#include <optional>

namespace orvane::connection {

// Nothing when `via` is itself a gateway profile (links are never chained), when the link's id is
// not a valid gateway id, or when the link names no processor id.
std::optional<ProcessorProfile> profile(const records::LinkedProcessor& link, const ProcessorProfile& via);

} // namespace orvane::connection
