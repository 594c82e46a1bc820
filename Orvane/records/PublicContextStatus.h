#pragma once
// The public-context section of the engine state: the aircraft and satellite lookups and the queue that
// correlates new events automatically.

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

// Counters of the automatic correlation queue; they count events.
struct AutoContextQueueStatus {
    std::optional<bool> enabled;
    std::optional<std::int64_t> pending;
    std::optional<std::int64_t> submitted;
    std::optional<std::int64_t> processed;
    std::optional<std::int64_t> dropped;
    std::optional<std::int64_t> skipped;
    std::optional<std::int64_t> failures;
    std::optional<std::string> lastStatus;
    std::optional<std::string> lastEventId;
};
BOOST_DESCRIBE_STRUCT(AutoContextQueueStatus, (),
                      (enabled, pending, submitted, processed, dropped, skipped, failures, lastStatus,
                       lastEventId))

struct PublicContextStatus {
    std::optional<bool> enabled;
    std::optional<std::string> adsb;
    std::optional<std::string> satellites;
    std::optional<std::string> auto_; // "auto" on the wire
    std::optional<AutoContextQueueStatus> autoQueue;
};
BOOST_DESCRIBE_STRUCT(PublicContextStatus, (), (enabled, adsb, satellites, auto_, autoQueue))

} // namespace orvane::records
