#pragma once
// The data records of the messages of the engine's event stream. The wrappers are only read (and
// can be written back); they are never compared or hashed. `AlertMessage` compares and hashes.

#include "records/AnalysisJob.h"
#include "records/ClipInfo.h"
#include "records/EngineState.h"
#include "records/Event.h"
#include "records/OverlayPayload.h"
#include "records/OverlayStars.h"
#include "records/TimeRef.h"
#include "records/Track.h"

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane::records {

// The messages the application recognises, by event name, compared exactly in this order; a
// message with any other name is ignored without being decoded.
enum class StreamMessageKind { state, tracks, event, clip, analysis, narrator, alert };
std::optional<StreamMessageKind> streamMessageKind(std::string_view eventName);
// The event name of a kind: the inverse of `streamMessageKind`.
std::string_view streamMessageName(StreamMessageKind kind);

// "event": the event in its current form. `action` is never consulted.
struct EventEnvelope {
    using Wrapper = void;

    std::optional<std::string> action;
    std::optional<Event> event;
};
BOOST_DESCRIBE_STRUCT(EventEnvelope, (), (action, event))

// "clip": the current clip of one event; an absent clip means the event has none.
struct ClipEnvelope {
    using Wrapper = void;

    std::optional<std::string> eventId;
    std::optional<ClipInfo> clip;
};
BOOST_DESCRIBE_STRUCT(ClipEnvelope, (), (eventId, clip))

// "tracks": the tracks alive at one processed frame. An absent `tracks` is an empty list; absent
// `stars` leave the last known star overlay as it was.
struct TracksMessage {
    using Wrapper = void;

    std::optional<std::int64_t> frameSeq;
    std::optional<TimeRef> time;
    std::optional<std::vector<Track>> tracks;
    std::optional<std::vector<OverlayRegion>> regions;
    std::optional<std::int64_t> regionsVersion;
    std::optional<OverlayStars> stars;
};
BOOST_DESCRIBE_STRUCT(TracksMessage, (), (frameSeq, time, tracks, regions, regionsVersion, stars))

// The live track list a "tracks" message gives.
std::vector<Track> liveTracks(TracksMessage message);

// "narrator": one narrator line, already in Portuguese; a message without `text` changes nothing.
struct NarratorMessage {
    using Wrapper = void;

    std::optional<std::string> text;
    std::optional<std::string> at;
    std::optional<std::string> eventId;
};
BOOST_DESCRIBE_STRUCT(NarratorMessage, (), (text, at, eventId))

// "alert": `level` "error" and "warning" are recognised, anything else is information; an alert
// without `message` changes nothing.
struct AlertMessage {
    std::optional<std::string> level;
    std::optional<std::string> code;
    std::optional<std::string> message;
};
BOOST_DESCRIBE_STRUCT(AlertMessage, (), (level, code, message))

// The alert's identity: `code`, "|", `message` (each empty when absent); the level takes no part.
std::string alertID(const AlertMessage& alert);

// One message of the stream, read into its record: "state" as an `EngineState`, "analysis" as an
// `AnalysisJob`, the others as their records above.
using StreamRecord = std::variant<EngineState, TracksMessage, EventEnvelope, ClipEnvelope, AnalysisJob,
                                  NarratorMessage, AlertMessage>;

struct ReadStreamMessage {
    StreamRecord record;
    // What the reading counted the record to hold (see `ReadContext`).
    std::size_t heldBytes = 0;
};

// The message named `eventName` with the JSON text `data`, read by the coder's rules; nothing for a
// name the application does not recognise (not read at all) or data that does not read.
std::optional<ReadStreamMessage> readStreamMessage(std::string_view eventName, std::string_view data);
// The same for a message whose kind is known already.
std::optional<ReadStreamMessage> readStreamMessage(StreamMessageKind kind, std::string_view data);

} // namespace orvane::records
