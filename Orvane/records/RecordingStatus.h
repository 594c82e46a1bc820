#pragma once
// The recording section of the engine state: the event-clip recorder and, through `continuous`, the
// continuous recorder.

#include "records/ContinuousPage.h"

#include <boost/describe/class.hpp>
#include <optional>
#include <string>

namespace orvane::records {

struct RecordingStatus {
    // Absent or "idle", "armed", "recording", "finalizing", "stopped_no_space", "stopped_error",
    // "disabled", "degraded"; any other key is shown as sent.
    std::optional<std::string> state;
    std::optional<std::string> activeEventId;
    std::optional<std::string> message;
    std::optional<ContinuousStatus> continuous;
};
BOOST_DESCRIBE_STRUCT(RecordingStatus, (), (state, activeEventId, message, continuous))

} // namespace orvane::records
