/*
 * Turns a named stream message and its JSON text into a typed record. One table maps names to
 * kinds and back, the kind selects the record type, and the coder decodes the text into it. An
 * unknown name and text that fails to decode both give an empty result, so a caller can't tell
 * them apart by it.
 */
#include "records/StreamMessages.h"

#include "records/Coding.h"

#include <array>
#include <utility>

namespace orvane::records {

namespace {

// In the order of `StreamMessageKind`, so that a kind indexes its own name.
constexpr std::array<std::pair<std::string_view, StreamMessageKind>, 7> streamMessageNames{{
    {"state", StreamMessageKind::state},
    {"tracks", StreamMessageKind::tracks},
    {"event", StreamMessageKind::event},
    {"clip", StreamMessageKind::clip},
    {"analysis", StreamMessageKind::analysis},
    {"narrator", StreamMessageKind::narrator},
    {"alert", StreamMessageKind::alert},
}};

constexpr bool namesInKindOrder() {
    for (std::size_t i = 0; i < streamMessageNames.size(); ++i)
        if (static_cast<std::size_t>(streamMessageNames[i].second) != i)
            return false;
    return true;
}
// `streamMessageName` indexes the table without searching, so reordering the enum or the table
// alone must stop the build.
static_assert(namesInKindOrder());

} // namespace

std::optional<StreamMessageKind> streamMessageKind(std::string_view eventName) {
    for (const auto& [name, kind] : streamMessageNames)
        if (eventName == name)
            return kind;
    return std::nullopt;
}

std::string_view streamMessageName(StreamMessageKind kind) {
    return streamMessageNames[static_cast<std::size_t>(kind)].first;
}

std::vector<Track> liveTracks(TracksMessage message) {
    // The message is this function's own copy, so its list can be moved out instead of copied.
    return std::move(message.tracks).value_or(std::vector<Track>{});
}

namespace {

template <class T>
std::optional<ReadStreamMessage> read(std::string_view data) {
    std::size_t held = 0;
    DecodeResult<T> result = decode<T>(data, &held);
    if (!result) {
        return std::nullopt;
    }
    // `held` is filled in only by a successful decode, so it is used only after the check above.
    return ReadStreamMessage{std::move(result).value(), held};
}

} // namespace

std::optional<ReadStreamMessage> readStreamMessage(std::string_view eventName, std::string_view data) {
    const std::optional<StreamMessageKind> kind = streamMessageKind(eventName);
    if (!kind) {
        return std::nullopt;
    }
    return readStreamMessage(*kind, data);
}

std::optional<ReadStreamMessage> readStreamMessage(StreamMessageKind kind, std::string_view data) {
    switch (kind) {
    case StreamMessageKind::state:
        return read<EngineState>(data);
    case StreamMessageKind::tracks:
        return read<TracksMessage>(data);
    case StreamMessageKind::event:
        return read<EventEnvelope>(data);
    case StreamMessageKind::clip:
        return read<ClipEnvelope>(data);
    case StreamMessageKind::analysis:
        return read<AnalysisJob>(data);
    case StreamMessageKind::narrator:
        return read<NarratorMessage>(data);
    case StreamMessageKind::alert:
        return read<AlertMessage>(data);
    }
    return std::nullopt;
}

std::string alertID(const AlertMessage& alert) {
    // The separator stays when a part is absent: code "disk" without a message gives "disk|", and
    // an alert with neither gives "|".
    return alert.code.value_or(std::string()) + "|" + alert.message.value_or(std::string());
}

} // namespace orvane::records
