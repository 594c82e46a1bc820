#pragma once
// The rolling video history of the cameras: one page of recorded segments (GET /recordings) and the
// continuous recorder's status, which also travels inside the engine state's recording section.

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct ContinuousSegment {
    std::string id;
    std::optional<std::string> sourceId;
    std::optional<std::string> startUtc;
    std::optional<std::string> endUtc;
    std::optional<std::int64_t> frames;
    std::optional<double> fps;
    std::optional<std::int64_t> bytes;
    std::optional<bool> partial;
    std::optional<std::int64_t> droppedFrames;
};
BOOST_DESCRIBE_STRUCT(ContinuousSegment, (),
                      (id, sourceId, startUtc, endUtc, frames, fps, bytes, partial, droppedFrames))

struct ContinuousStatus {
    // The application knows only "recording".
    std::optional<std::string> state;
    std::optional<std::string> message;
    std::optional<double> retentionHours;
    std::optional<double> usedMb;
    std::optional<std::int64_t> segments;
    std::optional<std::string> oldestUtc;
    std::optional<std::string> newestUtc;
    std::optional<std::int64_t> droppedFrames;
    std::optional<std::int64_t> currentFrames;
};
BOOST_DESCRIBE_STRUCT(ContinuousStatus, (),
                      (state, message, retentionHours, usedMb, segments, oldestUtc, newestUtc, droppedFrames,
                       currentFrames))

// Never compared or hashed. The one page is the whole history, whatever `total` says.
struct ContinuousPage {
    std::vector<ContinuousSegment> items;
    std::int64_t total = 0;
    std::optional<ContinuousStatus> status;

    using Wrapper = void;
};
BOOST_DESCRIBE_STRUCT(ContinuousPage, (), (items, total, status))

// The history counts as healthy while the recorder is "recording" and the capture's last frame is less
// than 3 seconds old; an unknown or non-finite age is not healthy.
bool continuousHealthy(const ContinuousStatus& status, std::optional<double> lastFrameAgeS);

} // namespace orvane::records
