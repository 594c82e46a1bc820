#pragma once
// The engine's description of how an event's saved clip relates to the measurements of its tracks
// (GET "/events/<id>/replay"): the clip, the image the positions were measured in, and how every clip
// frame maps back to the source's media time.

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::records {

struct ReplayClip {
    std::optional<std::string> state;
    std::optional<std::string> fidelity;     // "original_cut", "reencoded_frames", ...
    std::optional<std::string> timeFaithful; // "original" when the clip keeps the source's frame times
    std::optional<double> clipStartPtsS;     // source media time at clip time 0
    std::optional<double> clipEndPtsS;
    std::optional<double> fps;
    std::optional<std::int64_t> frames;
};
BOOST_DESCRIBE_STRUCT(ReplayClip, (),
                      (state, fidelity, timeFaithful, clipStartPtsS, clipEndPtsS, fps, frames))

struct ReplayMeasurementFrame {
    std::optional<double> width;
    std::optional<double> height;
    std::optional<std::string> source; // "clip_video" or "scene_calibration"
};
BOOST_DESCRIBE_STRUCT(ReplayMeasurementFrame, (), (width, height, source))

// A stretch of source media time missing from the clip, attached to the clip frame `afterIndex`.
struct ReplayGap {
    std::optional<std::int64_t> afterIndex;
    std::optional<double> fromMediaPtsS;
    std::optional<double> toMediaPtsS;
    std::optional<std::int64_t> droppedFrames;
};
BOOST_DESCRIBE_STRUCT(ReplayGap, (), (afterIndex, fromMediaPtsS, toMediaPtsS, droppedFrames))

struct ReplayTimeMap {
    std::optional<std::string> kind;   // "frame_index", "original_cut", anything else: no usable map
    std::optional<std::string> reason; // a `ReplayUnavailable` wire text
    std::optional<double> fps;
    // One row per clip frame: index, source media time, optional duplicated flag (>= 0.5), optional
    // source frame sequence number (-1 for none). Every element is a number; numbers after the fourth
    // are ignored. Whether the rows make a usable map is decided by the clip timeline.
    std::optional<std::vector<std::vector<double>>> frames;
    std::optional<std::vector<ReplayGap>> gaps;
    std::optional<bool> truncated;
};
BOOST_DESCRIBE_STRUCT(ReplayTimeMap, (), (kind, reason, fps, frames, gaps, truncated))

struct ReplayMetadata {
    std::optional<std::string> eventId;
    std::optional<std::string> apiVersion;
    std::optional<ReplayClip> clip;
    std::optional<ReplayMeasurementFrame> measurementFrame;
    std::optional<ReplayTimeMap> timeMap;
    std::optional<std::string> note;
};
BOOST_DESCRIBE_STRUCT(ReplayMetadata, (), (eventId, apiVersion, clip, measurementFrame, timeMap, note))

// Why measurements cannot be drawn in sync with a clip. The engine names some of them as the reason of
// a time map; the clip timeline and the track marker produce the others.
enum class ReplayUnavailable {
    clipUnavailable,
    noFrameMap,
    frameMapMissing,
    frameMapUnreadable,
    frameMapTooLarge,
    badFrameMap,
    beyondFrameMap,
    emptyFrameMap,
    metadataMissing,
    unknown,
};

// The snake_case wire text ("clip_unavailable", ...).
std::string_view rawValue(ReplayUnavailable reason);
// Exact, case-sensitive match against the ten wire texts; anything else gives none.
std::optional<ReplayUnavailable> replayUnavailable(std::string_view raw);

} // namespace orvane::records
