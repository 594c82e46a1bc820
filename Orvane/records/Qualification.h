#pragma once
// Why an event qualified as an event, and the scene regions its measurement lay in.

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

// One scene region named by a qualification. `kind` is "sky" or "terrain"; the older "exclude"
// means "terrain".
struct RegionContext {
    std::optional<std::string> id;
    std::optional<std::string> kind;
    std::optional<std::string> label;
};
BOOST_DESCRIBE_STRUCT(RegionContext, (), (id, kind, label))

struct Qualification {
    std::optional<std::string> kind; // "moving", "transient", "near_fixed", "manual", ...
    std::optional<std::vector<std::string>> reasons;
    std::optional<std::int64_t> maskedCandidates;
    std::optional<std::vector<RegionContext>> regionsContext;
};
BOOST_DESCRIBE_STRUCT(Qualification, (), (kind, reasons, maskedCandidates, regionsContext))

// The region's kind with the older "exclude" read as "terrain"; other kinds as sent.
std::optional<std::string> regionContextKind(const RegionContext& region);

} // namespace orvane::records
