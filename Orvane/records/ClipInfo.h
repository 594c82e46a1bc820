#pragma once
// The clip of an event: where it stands, how it was made from the capture and how faithful its
// timing is.

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

struct ClipInfo {
    std::optional<std::string> state; // "preparing", "saved", "partial", "failed", "vetoed_by_zone", "none"
    std::optional<std::string> fidelity; // "original", "original_cut", "reencoded_frames", "resampled_cfr"
    std::optional<std::string> path; // as the engine reports it; clips are downloaded, never opened by path
    std::optional<double> preRollS;
    std::optional<double> postRollS;
    std::optional<double> clipStartPtsS;
    std::optional<double> clipEndPtsS;
    std::optional<std::int64_t> bytes;
    std::optional<bool> protected_; // "protected" on the wire
    std::optional<std::string> message;
    std::optional<std::string> timeFaithful; // "original" or "resampled_cfr": a word, not a boolean
    std::optional<double> fps;
    std::optional<std::string> framesSidecar;
};
BOOST_DESCRIBE_STRUCT(ClipInfo, (),
                      (state, fidelity, path, preRollS, postRollS, clipStartPtsS, clipEndPtsS, bytes,
                       protected_, message, timeFaithful, fps, framesSidecar))

// True when a clip file exists: the state is "saved" or "partial". Playback, export, the replay
// model and the protect switch need it. An absent clip has no file.
bool hasClipFile(const ClipInfo& clip);
bool hasClipFile(const std::optional<ClipInfo>& clip);

// True for the fidelities that keep the original file's cadence, "original" and "original_cut".
bool isOriginalFidelity(const ClipInfo& clip);

// True when `timeFaithful` is "original"; every other value, an absent one included, is a clip
// whose cadence was changed.
bool keepsOriginalCadence(const ClipInfo& clip);

} // namespace orvane::records
