#pragma once
// The storage section of the engine state: disk use and budget of the engine's store.

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

struct StorageStatus {
    std::optional<double> usedMb;
    std::optional<double> budgetMb;
    std::optional<double> freeDiskMb;
    std::optional<double> protectedMb;
    std::optional<std::int64_t> clips;
    // Absent or "ok", "warning" or "low", "full" or "no_space".
    std::optional<std::string> state;
};
BOOST_DESCRIBE_STRUCT(StorageStatus, (), (usedMb, budgetMb, freeDiskMb, protectedMb, clips, state))

} // namespace orvane::records
