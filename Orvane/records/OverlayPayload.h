#pragma once
// What is drawn over one frame of the live picture, read from the preview part header "x-overlay".
// Positions and sizes are in the overlay's own pixel space, `w` x `h`, origin at the top-left
// corner; it need not be the pixel size of the JPEG it travels with.

#include "records/OverlayStars.h"
#include "records/PolygonPoints.h"

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::records {

// One track on one frame; (x, y) is the centre of its box.
struct OverlayTrack {
    std::string id;
    std::optional<std::string> label;
    std::optional<std::string> state;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> w;
    std::optional<double> h;
    std::optional<std::int64_t> frameSeq;
    std::optional<double> mediaPtsS;
    std::optional<std::vector<std::vector<double>>> trail;
    std::optional<bool> observedThisFrame;
    std::optional<std::string> visibility; // "scene_context" for a light that belongs to the scene
    std::optional<std::string> polarity;   // "escuro" and "misto" mark the drawn label
};
BOOST_DESCRIBE_STRUCT(OverlayTrack, (),
                      (id, label, state, x, y, w, h, frameSeq, mediaPtsS, trail, observedThisFrame,
                       visibility, polarity))

// One region outline. "sky" is sky; every other kind is ground.
struct OverlayRegion {
    std::optional<std::string> kind;
    std::optional<std::vector<std::vector<double>>> polygon;
};
BOOST_DESCRIBE_STRUCT(OverlayRegion, (), (kind, polygon))

struct OverlayPayload {
    std::optional<std::int64_t> generation;
    std::optional<std::vector<OverlayTrack>> tracks;
    std::optional<double> w;
    std::optional<double> h;
    // Present, even empty: these are the regions in force for the frame. Absent: readers fall back
    // to the enabled regions of the active scene.
    std::optional<std::vector<OverlayRegion>> regions;
    std::optional<std::int64_t> regionsVersion;
    std::optional<OverlayStars> stars;
    std::optional<std::vector<std::vector<double>>> observations;
};
BOOST_DESCRIBE_STRUCT(OverlayPayload, (),
                      (generation, tracks, w, h, regions, regionsVersion, stars, observations))

// Reads the overlay of one preview part from the text of its "x-overlay" header, with the same key
// rule as the engine's answers. Anything that does not read as an overlay gives nothing: the frame
// is then shown without one, and nothing is reported.
std::optional<OverlayPayload> readOverlayHeader(std::string_view headerValue);

// How a track is shown, decided in this order wherever tracks are drawn, counted or selected.
enum class OverlayTrackClass {
    candidate,    // state "tentative"
    sceneContext, // visibility "scene_context"
    measured,     // measured in this very frame (`observedThisFrame`, or absent with state "confirmed")
    held,         // a position kept by the tracker without a measurement in this frame
};
OverlayTrackClass classifyOverlayTrack(const OverlayTrack& track);

// A track without `x` or `y` is neither drawn nor selectable.
bool hasPosition(const OverlayTrack& track);

// The overlay's pixel space is usable for selection by click and for the live crop only when `w`
// and `h` are present and greater than 0.
bool hasPixelSpace(const OverlayPayload& overlay);

bool isSkyOutline(const OverlayRegion& region);

// The outline of a region as fractions (0 to 1) of the picture, or nothing when it is not drawn
// (no polygon, fewer than 3 readable vertices, or a pixel polygon with no usable pixel space).
// Per polygon: when every readable vertex has x <= 1.5 and y <= 1.5 the polygon is already
// normalised; otherwise the whole polygon is in overlay pixels and is divided by `width` and
// `height` (the overlay's `w` and `h`, else the picture's pixel size).
std::optional<std::vector<PolygonPoint>> normalizedOutline(const OverlayRegion& region, double width,
                                                           double height);

// One raw candidate of the detector: its position in overlay pixels, and the flag in element 4.
struct RawCandidate {
    double x = 0;
    double y = 0;
    bool flagged = false; // element 4, when present, is 0.5 or more
    friend bool operator==(const RawCandidate&, const RawCandidate&) = default;
};
std::vector<RawCandidate> rawCandidates(const OverlayPayload& overlay);

} // namespace orvane::records
