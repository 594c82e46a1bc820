#pragma once
// One revision of the operator's verdict on an event.

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

struct ReviewRevision {
    std::optional<std::int64_t> revision;
    std::optional<std::string> eventId;
    std::optional<std::string> eventLabel;
    std::optional<std::string> classification;
    std::optional<std::string> note;
    std::optional<bool> useAsExample;
    std::optional<std::string> createdAt;
    std::optional<bool> reverted;
    std::optional<std::string> author;
};
BOOST_DESCRIBE_STRUCT(ReviewRevision, (),
                      (revision, eventId, eventLabel, classification, note, useAsExample, createdAt, reverted,
                       author))

// A revision can be reverted when it has a number and is not reverted already.
bool canRevert(const ReviewRevision& revision);

} // namespace orvane::records
