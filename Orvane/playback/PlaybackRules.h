#pragma once
// The decisions of the event playback view, as plain functions of plain values: when the clip
// moves to its opening position, what the picture area shows, which status row explains the
// marker, which track a click on the still picks, where the event lies in the clip, the frame rate
// of single-frame steps, the size of the measured image and whether the magnifier can be used.

#include "player/ClipTimeline.h"
#include "player/TrackReplay.h"
#include "records/Event.h"
#include "records/ReplayMetadata.h"
#include "records/Scene.h"

#include <QPointF>
#include <QSizeF>
#include <optional>
#include <string>
#include <vector>

namespace orvane::playback::PlaybackRules {

// --- Opening position ----------------------------------------------------------------------------

struct OpeningInputs {
    bool playerOfThisEvent = false;
    bool playerReady = false;
    bool openingSpent = false;
    bool timelineUsable = false;
    bool replayLoading = false;
    bool tracksStored = false;
    bool eventLoaded = false;
    bool eventManual = false;
};

enum class OpeningStep {
    wait,    // something is still missing: try again when it arrives
    proceed, // all data present: seek to the focus, or mark the opening spent without one
};

OpeningStep openingStep(const OpeningInputs& in);

// --- Picture content -----------------------------------------------------------------------------

struct ContentInputs {
    bool playerOfThisEvent = false;
    bool playerFailed = false;
    bool playbackLoading = false;
    bool playbackError = false;
    bool poster = false;
};

enum class Content {
    playerFailedOverPoster = 1,
    playerFailed = 2,
    player = 3,
    downloadingOverPoster = 4,
    downloading = 5,
    fetchFailedOverPoster = 6,
    fetchFailed = 7,
    clipStateOverPoster = 8,
    clipState = 9,
};

Content content(const ContentInputs& in);

// --- Status line's first row ---------------------------------------------------------------------

enum class MarkerRow { timelineUnavailable, preparing, marker, noTrack };

struct MarkerRowInputs {
    bool timelineUnavailable = false;
    bool playerOfThisEvent = false;
    bool playerFailed = false;
    bool displayReady = false;
    bool hasStill = false;
    bool hasTrack = false;
    // The timeline lacks the engine's replay description, which is still being read.
    bool descriptionLoading = false;
    // No player of this event yet: its clip is being downloaded before it plays.
    bool clipDownloading = false;
};

MarkerRow markerRow(const MarkerRowInputs& in);

// --- Track choice by click -----------------------------------------------------------------------

struct PickCandidate {
    std::string id;
    double x = 0;
    double y = 0;
    bool measured = true;
};

// The candidate of each replay track at `instant`: measured and repeated-frame markers only.
std::vector<PickCandidate> pickCandidates(const std::vector<player::TrackReplay>& tracks,
                                          const player::ClipInstant& instant, double toleranceS);

// The track a click at `point` in an area of `bounds` picks, with the video of `video` pixels fitted
// in the area and the tracks measured in an image of `measurement` pixels: the nearest measured
// candidate within 40 points, else the nearest repeated one; equal distances keep the earlier.
std::optional<std::string> pickTrack(const std::vector<PickCandidate>& candidates, QPointF point,
                                     QSizeF bounds, QSizeF video, QSizeF measurement);

// --- Sizes, times and rates ----------------------------------------------------------------------

// Measured and video proportions agree within 2 % of the larger ratio (all sides above 0).
bool proportionsAgree(QSizeF measurement, QSizeF video);

// The size of the image the tracks were measured in: the replay description's measurement frame,
// else the scene calibration's image when its version is the event's.
std::optional<QSizeF> measurementSize(const records::ReplayMetadata* metadata,
                                      const std::optional<records::Event>& event,
                                      const std::optional<records::Scene>& scene);

// The frame rate a step falls back on when the player cannot step natively.
double stepFPS(const records::ReplayMetadata* metadata, const std::optional<records::Event>& event);

// Where a time reference of the event lies in the clip; nothing unless the timeline places it.
std::optional<double> clipTimeOf(const std::optional<records::TimeRef>& time,
                                 const player::ClipTimeline& timeline);

// The duration the transport lays out: the player's, or 0.1 while that is 0.1 or less.
double layoutDuration(double playerDuration);

// --- Poster, readiness and lens ------------------------------------------------------------------

// The first of "edge", "before" and "after" that the event has a keyframe of.
std::optional<std::string> posterKeyframeName(const std::optional<records::Event>& event);

// The player's event id (empty without a player), "|" and whether it is ready.
std::string readinessToken(const std::optional<std::string>& playerEventID, bool playerReady);

struct ZoomInputs {
    bool playerOfThisEvent = false;
    bool playerFailed = false;
    bool displayReady = false;
    bool hasStill = false;
    bool hasVideoSize = false;
};

bool canUseZoom(const ZoomInputs& in);

} // namespace orvane::playback::PlaybackRules
