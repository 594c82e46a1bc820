/*
 * Translates between the reasons for an unavailable replay and their wire texts; both directions
 * search one shared table, so they cannot disagree.
 */
#include "records/ReplayMetadata.h"

#include <array>
#include <utility>

namespace orvane::records {

namespace {

// A new enumerator needs a row here and a larger array size, or its text will not be recognised.
constexpr std::array<std::pair<ReplayUnavailable, std::string_view>, 10> wireTexts{{
    {ReplayUnavailable::clipUnavailable, "clip_unavailable"},
    {ReplayUnavailable::noFrameMap, "no_frame_map"},
    {ReplayUnavailable::frameMapMissing, "frame_map_missing"},
    {ReplayUnavailable::frameMapUnreadable, "frame_map_unreadable"},
    {ReplayUnavailable::frameMapTooLarge, "frame_map_too_large"},
    {ReplayUnavailable::badFrameMap, "bad_frame_map"},
    {ReplayUnavailable::beyondFrameMap, "beyond_frame_map"},
    {ReplayUnavailable::emptyFrameMap, "empty_frame_map"},
    {ReplayUnavailable::metadataMissing, "metadata_missing"},
    {ReplayUnavailable::unknown, "unknown"},
}};

} // namespace

std::string_view rawValue(ReplayUnavailable reason) {
    for (const auto& [value, text] : wireTexts) {
        if (value == reason) {
            return text;
        }
    }
    // Reached only by a value without a row, such as an integer cast to the enum.
    return "unknown";
}

std::optional<ReplayUnavailable> replayUnavailable(std::string_view raw) {
    for (const auto& [value, text] : wireTexts) {
        if (text == raw) {
            return value;
        }
    }
    // The text "unknown" has a row of its own, so callers can tell it from an unlisted text.
    return std::nullopt;
}

} // namespace orvane::records
