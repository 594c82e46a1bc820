#include "records/StreamMessages.h"

#include <array>
#include <utility>

namespace orvane::records {

std::optional<StreamMessageKind> streamMessageKind(std::string_view eventName) {
    static constexpr std::array<std::pair<std::string_view, StreamMessageKind>, 7> names{{
        {"state", StreamMessageKind::state},
        {"tracks", StreamMessageKind::tracks},
        {"event", StreamMessageKind::event},
        {"clip", StreamMessageKind::clip},
        {"analysis", StreamMessageKind::analysis},
        {"narrator", StreamMessageKind::narrator},
        {"alert", StreamMessageKind::alert},
    }};
    for (const auto& [name, kind] : names)
        if (eventName == name)
            return kind;
    return std::nullopt;
}

std::vector<Track> liveTracks(TracksMessage message) {
    return std::move(message.tracks).value_or(std::vector<Track>{});
}

std::string alertID(const AlertMessage& alert) {
    return alert.code.value_or(std::string()) + "|" + alert.message.value_or(std::string());
}

} // namespace orvane::records
