#pragma once
// The analysis section of the engine state: the analysis queue. No screen reads it; analyses are
// followed through their jobs.

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

struct AnalysisStatus {
    std::optional<std::int64_t> queued;
    std::optional<std::string> running;
};
BOOST_DESCRIBE_STRUCT(AnalysisStatus, (), (queued, running))

} // namespace orvane::records
