#pragma once
// The live crop: which live track was cut from which frame, under which endpoint generation, active
// source and capture run. Two crops are the same crop when the track, the source, the endpoint
// generation, the capture generation and the frame agree; the records carried along take no part.

#include "platform/Clock.h"
#include "records/OverlayPayload.h"
#include "records/Track.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvane::app {

struct LiveCrop {
    std::string trackID;
    // The engine's active source when the crop was taken.
    std::optional<std::string> sourceID;
    // Profile id and counter of the endpoint generation in use.
    std::string profileID;
    std::int64_t generation = 0;
    // The capture run the frame belongs to.
    std::optional<std::int64_t> captureGeneration;
    // The model's live track of that id at that moment.
    std::optional<records::Track> track;
    // The track as the frame's overlay described it.
    records::OverlayTrack overlayTrack;
    std::int64_t frameSeq = 0;
    std::optional<double> mediaPts;
    platform::WallTime receivedAt{};

    friend bool operator==(const LiveCrop& a, const LiveCrop& b) {
        return a.trackID == b.trackID && a.sourceID == b.sourceID && a.profileID == b.profileID &&
               a.generation == b.generation && a.captureGeneration == b.captureGeneration &&
               a.frameSeq == b.frameSeq;
    }
};

} // namespace orvane::app

template <>
struct std::hash<orvane::app::LiveCrop> {
    std::size_t operator()(const orvane::app::LiveCrop& crop) const noexcept;
};
