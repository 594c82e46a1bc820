#pragma once
// The keys of the operations under way. The operations that take and run under a key are in
// BusyOperations.h, which needs the API client.

#include "platform/Observed.h"

#include <set>
#include <string>

namespace orvane::app {

struct BusyState {
    // The keys of the operations under way; a control whose key is present is disabled.
    platform::Observed<std::set<std::string>> busy;
};

} // namespace orvane::app
