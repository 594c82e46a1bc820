#pragma once
// The texts of an object's profile card, from the engine's measurements of one tracked object:
// appearance, shape, size and trajectory, the secondary measurement rows, and the rules that decide
// whether a track is its event's primary object, which hypothesis it may show and whose features
// (the event's summary or the track's own) describe it. Pure and cheap; main thread.

#include "records/Event.h"
#include "records/Hypothesis.h"
#include "records/Track.h"
#include "records/TrackFeatures.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::events {

struct ObjectProfileContent {
    ObjectProfileContent() = delete;

    using Row = std::pair<std::string, std::string>;

    // Without an event a track is its own primary object; otherwise the event's primary track id,
    // or its only track id, decides.
    static bool isPrimary(const std::optional<records::Event>& event,
                          const std::optional<std::string>& trackID);
    // The event's headline hypothesis for its primary object of a finished event; none otherwise.
    static std::optional<records::Hypothesis> hypothesis(const std::optional<records::Event>& event,
                                                         const std::optional<std::string>& trackID);
    // The finished event's summary for its primary object, else the matching track's own features.
    static std::optional<records::TrackFeatures> features(const std::optional<records::Event>& event,
                                                          const std::optional<records::Track>& track,
                                                          const std::optional<std::string>& trackID);
    static std::string appearance(const std::optional<records::TrackFeatures>& features,
                                  const std::optional<std::string>& polarity);
    static std::string shape(const std::optional<records::TrackFeatures>& features);
    static std::optional<std::string> sizeText(const std::optional<records::TrackFeatures>& features,
                                               std::optional<double> boxW, std::optional<double> boxH);
    static std::optional<std::string> trajectoryText(const std::optional<records::TrackFeatures>& features);
    static std::vector<Row> secondary(const std::optional<records::TrackFeatures>& features,
                                      const std::optional<records::Track>& track,
                                      const std::optional<records::TrackObservation>& observation);
};

} // namespace orvane::events
