#pragma once
// The rolling hourly quota of clip notifications: at most `maxPerHour` are posted in any hour.

#include "platform/Clock.h"

#include <chrono>
#include <vector>

namespace orvane::notices {

struct NotificationPolicy {
    static constexpr std::chrono::seconds window{3600};

    int maxPerHour = 6;
    // When each notification still inside the hour was accepted, oldest first.
    std::vector<platform::WallTime> recent;

    // Forgets the times more than an hour before `now` (a time exactly an hour old still counts);
    // then, below the limit, records `now` and answers true; at the limit, answers false and records
    // nothing.
    bool allow(platform::WallTime now);

    // Gives the newest slot back, for a notification that was accepted but not shown after all.
    void refund();
};

} // namespace orvane::notices
