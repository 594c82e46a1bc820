#pragma once
// The analysis job of an event, by id and the state the event last recorded for it.

#include <boost/describe/class.hpp>
#include <optional>
#include <string>

namespace orvane::records {

struct AnalysisRef {
    std::optional<std::string> jobId;
    std::optional<std::string> state; // absent: no analysis
};
BOOST_DESCRIBE_STRUCT(AnalysisRef, (), (jobId, state))

} // namespace orvane::records
