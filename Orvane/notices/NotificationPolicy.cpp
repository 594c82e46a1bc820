/*
 * Keeps the times of accepted notifications and prunes them on each request, so the quota rolls
 * with the clock.
 */
#include "notices/NotificationPolicy.h"

#include <algorithm>

namespace orvane::notices {

bool NotificationPolicy::allow(platform::WallTime now) {
    // Pruning precedes the count; otherwise expired times would keep slots taken.
    std::erase_if(recent, [now](platform::WallTime at) { return now - at > window; });
    if (std::ssize(recent) >= maxPerHour) {
        return false;
    }
    recent.push_back(now);
    return true;
}

void NotificationPolicy::refund() {
    if (!recent.empty()) {
        recent.pop_back();
    }
}

} // namespace orvane::notices
