#pragma once
// A light that the engine's tracker followed from frame to frame, with its measurements.
// Pixel values are in the pixel space of the frames the engine measured, origin top-left.

#include "records/TimeRef.h"
#include "records/TrackFeatures.h"

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

// One measurement of a track in one frame; (x, y) is the centre of the light's box.
struct TrackObservation {
    std::optional<std::int64_t> frameSeq;
    std::optional<TimeRef> time;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> w;
    std::optional<double> h;
    std::optional<std::string> kind;
    std::optional<double> peak;
    std::optional<double> elongation;
    std::optional<std::string> colorHint;
    std::optional<std::string> polarity;
    std::optional<double> localBackground;
    std::optional<double> skyRatio;
    std::optional<double> edgeSharpness;
    std::optional<std::int64_t> shapeAreaPx;
    std::optional<double> shapeAspectRatio;
    std::optional<double> shapeFillRatio;
    std::optional<double> shapeEdgeWidthPx;
    std::optional<std::string> shapeStatus;
    std::optional<std::string> shapeSource;
};
BOOST_DESCRIBE_STRUCT(TrackObservation, (),
                      (frameSeq, time, x, y, w, h, kind, peak, elongation, colorHint, polarity,
                       localBackground, skyRatio, edgeSharpness, shapeAreaPx, shapeAspectRatio,
                       shapeFillRatio, shapeEdgeWidthPx, shapeStatus, shapeSource))

struct Track {
    std::string id;
    std::optional<std::string> label;
    std::optional<std::string> state; // "tentative", "confirmed", "coasting", "lost", ...
    std::optional<TimeRef> firstTime;
    std::optional<TimeRef> lastTime;
    std::optional<std::int64_t> nObservations;
    std::optional<std::int64_t> nMissed;
    // Points of the recent path; their layout is the engine's, carried as sent.
    std::optional<std::vector<std::vector<double>>> trail;
    std::optional<std::vector<TrackObservation>> observations;
    std::optional<std::vector<double>> velocityPxS;
    std::optional<TrackFeatures> features;
    std::optional<double> observedRatio;
    std::optional<std::int64_t> nEvaluated;
    std::optional<bool> windowTruncated;
};
BOOST_DESCRIBE_STRUCT(Track, (),
                      (id, label, state, firstTime, lastTime, nObservations, nMissed, trail, observations,
                       velocityPxS, features, observedRatio, nEvaluated, windowTruncated))

} // namespace orvane::records
