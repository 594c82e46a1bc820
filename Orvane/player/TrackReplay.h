#pragma once
// A recorded track reduced to what replay needs: its measured positions ordered by source media
// time and indexed by source frame sequence number. Given an instant of the clip timeline it says
// what to draw for the track, cuts the recent path into continuous pieces for the trail, and finds
// the first clip time at which the track is measured (the replay's opening position).

#include "player/ClipTimeline.h"
#include "records/Declarations.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvane::player {

// One measured position, in pixels of the replay's measurement frame.
struct ReplayObservation {
    double pts = 0;
    std::optional<std::int64_t> seq;
    double x = 0;
    double y = 0;
    double w = 0; // never negative; 0 when not measured
    double h = 0;
    bool operator==(const ReplayObservation&) const = default;
};

// What to draw for a replayed track at one instant.
struct ReplayMarker {
    enum class Case { measured, repeatedFrame, unavailable, noMeasurement, beforeFirst, afterLast };
    Case kind = Case::noMeasurement;
    std::optional<ReplayObservation> observation;          // with `measured` and `repeatedFrame`
    ReplayUnavailable reason = ReplayUnavailable::unknown; // with `unavailable`

    static ReplayMarker measured(ReplayObservation o) {
        return {Case::measured, o, ReplayUnavailable::unknown};
    }
    static ReplayMarker repeatedFrame(ReplayObservation o) {
        return {Case::repeatedFrame, o, ReplayUnavailable::unknown};
    }
    static ReplayMarker unavailable(ReplayUnavailable why) { return {Case::unavailable, std::nullopt, why}; }
    static ReplayMarker noMeasurement() {
        return {Case::noMeasurement, std::nullopt, ReplayUnavailable::unknown};
    }
    static ReplayMarker beforeFirst() {
        return {Case::beforeFirst, std::nullopt, ReplayUnavailable::unknown};
    }
    static ReplayMarker afterLast() { return {Case::afterLast, std::nullopt, ReplayUnavailable::unknown}; }
    bool operator==(const ReplayMarker& other) const {
        return kind == other.kind && observation == other.observation &&
               (kind != Case::unavailable || reason == other.reason);
    }
};

// The clip player's one-time opening position: applied once, and never against the operator.
struct OpeningPosition {
    bool spent = false;
    bool userTookOver = false;
    bool operator==(const OpeningPosition&) const = default;
};

class TrackReplay {
public:
    // The replay form of a recorded track; none when no observation has a finite media time and a
    // position.
    static std::optional<TrackReplay> make(const records::Track& track);
    // Orders the observations by time (stable) and indexes them by sequence number in the order
    // given: the first observation given for a number wins.
    TrackReplay(std::string trackID, std::string label, std::vector<ReplayObservation> observations,
                bool windowTruncated);

    ReplayMarker marker(const ClipInstant& instant, double toleranceS) const;
    std::vector<std::vector<ReplayObservation>> trailSegments(double upTo, std::optional<double> seconds,
                                                              double continuityS,
                                                              const std::vector<ReplayGap>& gaps,
                                                              double toleranceS) const;
    std::optional<double> firstMeasuredClipTime(const ClipTimeline& timeline) const;

    const std::string& trackID() const { return trackID_; }
    const std::string& label() const { return label_; }
    const std::vector<ReplayObservation>& observations() const { return observations_; }
    bool windowTruncated() const { return windowTruncated_; }
    const std::unordered_map<std::int64_t, ReplayObservation>& bySeq() const { return bySeq_; }

    bool operator==(const TrackReplay&) const = default;

private:
    std::optional<ReplayObservation> nearestObservation(double t, double tol) const;

    std::string trackID_;
    std::string label_;
    std::vector<ReplayObservation> observations_;
    bool windowTruncated_ = false;
    std::unordered_map<std::int64_t, ReplayObservation> bySeq_;
};

// Puts the replays of an event in display order: the primary track first, then by the time of the
// first observation, earliest first, with a NaN time last. Ties keep the order given (the sort is
// stable), and the order is a strict weak ordering even when two replays carry the primary id.
void orderForDisplay(std::vector<TrackReplay>& replays, const std::optional<std::string>& primaryTrackID);

} // namespace orvane::player
