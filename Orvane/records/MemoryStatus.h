#pragma once
// The memory section of the engine state: the scene the engine uses now (the active scene) and how many
// of its memory rules are in force or wait for review.

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

struct MemoryStatus {
    std::optional<std::string> sceneId;
    std::optional<std::int64_t> activePatterns;
    std::optional<std::int64_t> reviewPatterns;
};
BOOST_DESCRIBE_STRUCT(MemoryStatus, (), (sceneId, activePatterns, reviewPatterns))

} // namespace orvane::records
