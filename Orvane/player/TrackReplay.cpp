/*
 * Turns a recorded track into time-ordered observations plus an index by source frame number, then
 * answers drawing questions from those two. `marker` is the central decision: it prefers the exact
 * frame number and falls back to the nearest time only when the instant has none. The search for
 * the opening position puts its candidates through the same function, so it returns only a clip
 * time at which the marker is measured. Trails use the time order alone. The queries are const and
 * rely on the order set up by the constructor.
 */
#include "player/TrackReplay.h"

#include "records/Track.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane::player {

std::optional<TrackReplay> TrackReplay::make(const records::Track& track) {
    std::vector<ReplayObservation> kept;
    if (track.observations) {
        for (const records::TrackObservation& o : *track.observations) {
            // Position and a finite time are required, but the frame number is not: an observation
            // without one can still be found by time. A missing, negative or NaN size becomes 0
            // below.
            if (!o.x || !o.y || !o.time || !o.time->mediaPtsS || !std::isfinite(*o.time->mediaPtsS)) {
                continue;
            }
            ReplayObservation r;
            r.pts = *o.time->mediaPtsS;
            r.seq = o.frameSeq;
            r.x = *o.x;
            r.y = *o.y;
            r.w = o.w && *o.w > 0 ? *o.w : 0;
            r.h = o.h && *o.h > 0 ? *o.h : 0;
            kept.push_back(r);
        }
    }
    if (kept.empty()) {
        return std::nullopt;
    }
    std::string label = track.label && !track.label->empty() ? *track.label : track.id;
    return TrackReplay(track.id, std::move(label), std::move(kept), track.windowTruncated.value_or(false));
}

TrackReplay::TrackReplay(std::string trackID, std::string label, std::vector<ReplayObservation> observations,
                         bool windowTruncated)
    : trackID_(std::move(trackID))
    , label_(std::move(label))
    , windowTruncated_(windowTruncated) {
    // Indexed before the vector is moved and sorted, because the order given decides duplicates.
    // If number 7 is given at 2.0 s and then at 1.5 s, the index keeps the 2.0 s one, while
    // `observations_` keeps both.
    for (const ReplayObservation& o : observations) {
        if (o.seq) {
            bySeq_.try_emplace(*o.seq, o);
        }
    }
    observations_ = std::move(observations);
    // Times must not be NaN, which would break the ordering; `make` has already dropped such
    // observations, but a direct caller has to see to it.
    std::stable_sort(observations_.begin(), observations_.end(),
                     [](const ReplayObservation& a, const ReplayObservation& b) { return a.pts < b.pts; });
}

ReplayMarker TrackReplay::marker(const ClipInstant& instant, double tol) const {
    if (std::optional<ReplayUnavailable> reason = instant.unavailableReason()) {
        return ReplayMarker::unavailable(*reason);
    }
    if (observations_.empty()) {
        return ReplayMarker::unavailable(ReplayUnavailable::unknown);
    }
    const ClipInstant::Mapped& at = *instant.mappedValue();
    // The ends are widened by the tolerance: with a first observation at 10.0 s and `tol` 0.02,
    // 9.99 s goes on to the lookup and 9.97 s is before the first.
    if (at.pts < observations_.front().pts - tol) {
        return ReplayMarker::beforeFirst();
    }
    if (at.pts > observations_.back().pts + tol) {
        return ReplayMarker::afterLast();
    }
    // A known source number decides alone. Falling back to time here would draw a neighbouring
    // frame's box on a frame where the track was not measured.
    if (at.sourceSeq) {
        auto found = bySeq_.find(*at.sourceSeq);
        if (found == bySeq_.end()) {
            return ReplayMarker::noMeasurement();
        }
        return at.duplicated ? ReplayMarker::repeatedFrame(found->second)
                             : ReplayMarker::measured(found->second);
    }
    // A repeated picture without a source number cannot be tied to a measurement, so the nearest
    // time is not tried.
    if (at.duplicated) {
        return ReplayMarker::noMeasurement();
    }
    if (std::optional<ReplayObservation> nearest = nearestObservation(at.pts, tol)) {
        return ReplayMarker::measured(*nearest);
    }
    return ReplayMarker::noMeasurement();
}

std::optional<ReplayObservation> TrackReplay::nearestObservation(double t, double tol) const {
    const ReplayObservation* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const ReplayObservation& o : observations_) {
        const double distance = std::abs(o.pts - t);
        // Strictly less, so on an exact tie the earlier observation stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &o;
        }
        // The order by time means later observations are only farther away. For `t` 1.03 and `tol`
        // 0.02, observations at 1.00 and 1.04 give distances 0.03 and 0.01, and 1.04 is returned.
        if (o.pts > t + tol) {
            break;
        }
    }
    if (best && bestDistance <= tol) {
        return *best;
    }
    return std::nullopt;
}

std::vector<std::vector<ReplayObservation>>
TrackReplay::trailSegments(double t, std::optional<double> seconds, double continuityS,
                           const std::vector<ReplayGap>& gaps, double tol) const {
    // Without `seconds` the trail reaches back to the first observation; a negative value counts
    // as 0.
    const double from = seconds ? t - std::max(*seconds, 0.0) : -std::numeric_limits<double>::infinity();
    const double to = t + tol;
    std::vector<std::vector<ReplayObservation>> segments;
    const ReplayObservation* previous = nullptr;
    for (const ReplayObservation& o : observations_) {
        if (!(from <= o.pts && o.pts <= to)) {
            continue;
        }
        // The first observation in the window forces a cut, which creates the segment that
        // `segments.back()` needs.
        bool cut = previous == nullptr;
        if (previous) {
            // The extra microsecond keeps rounding from splitting observations spaced exactly
            // `continuityS` apart. With 0.5, a step from 1.0 to 1.5 stays joined and one to 1.6 is
            // cut.
            cut = o.pts - previous->pts > continuityS + 0.000001;
            for (const ReplayGap& gap : gaps) {
                if (cut) {
                    break;
                }
                // A gap cuts when it overlaps the span between the two observations: 2.0 to 3.0
                // separates 1.9 from 3.1, but not 3.0 from 3.1. A gap lacking either end is
                // ignored.
                if (gap.fromMediaPtsS && gap.toMediaPtsS &&
                    *gap.fromMediaPtsS<o.pts&& * gap.toMediaPtsS> previous->pts) {
                    cut = true;
                }
            }
        }
        if (cut) {
            segments.emplace_back();
        }
        segments.back().push_back(o);
        previous = &o;
    }
    return segments;
}

std::optional<double> TrackReplay::firstMeasuredClipTime(const ClipTimeline& timeline) const {
    const double tol = timeline.markerTolerance();
    const double fps = timeline.fps();
    auto measuredAt = [&](double clipTime) {
        return marker(timeline.instant(clipTime), tol).kind == ReplayMarker::Case::measured;
    };
    switch (timeline.kind().kind) {
    case ClipTimeline::Kind::Case::unavailable:
        return std::nullopt;
    case ClipTimeline::Kind::Case::originalCut: {
        // Half a frame aims at the middle of the picture, away from its edges where rounding could
        // pick a neighbour. At 25 fps an observation 1.20 s into the clip is tried at 1.22 and
        // then at 1.20.
        const double half = fps > 0 ? 0.5 / fps : 0;
        for (const ReplayObservation& o : observations_) {
            if (timeline.clipTime(o.pts).kind == ClipSeekTarget::Case::beforeClip) {
                continue;
            }
            // An observation slightly ahead of the clip's start that was not ruled out above is
            // clamped to 0, so no candidate is negative.
            const double c = std::max(o.pts - timeline.clipStartPTS(), 0.0);
            for (double candidate : {c + half, c}) {
                if (measuredAt(candidate)) {
                    return candidate;
                }
            }
        }
        return std::nullopt;
    }
    case ClipTimeline::Kind::Case::frameIndex:
        for (const ClipTimeline::Frame& frame : timeline.frames()) {
            // Repeated frames are skipped because `marker` gives them a case of their own, and
            // frames whose number this track lacks could not be measured.
            if (frame.duplicated || !frame.sourceSeq || !bySeq_.contains(*frame.sourceSeq)) {
                continue;
            }
            // The middle of the frame again: index 30 at 25 fps gives 30.5 / 25 = 1.22 s. Without
            // a usable rate every frame is tried at 0.
            const double candidate = fps > 0 ? (static_cast<double>(frame.index) + 0.5) / fps : 0;
            if (measuredAt(candidate)) {
                return candidate;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void orderForDisplay(std::vector<TrackReplay>& replays, const std::optional<std::string>& primary) {
    auto firstTime = [](const TrackReplay& r) {
        // A replay without observations sorts as if it began at 0.
        return r.observations().empty() ? 0.0 : r.observations().front().pts;
    };
    std::stable_sort(replays.begin(), replays.end(), [&](const TrackReplay& a, const TrackReplay& b) {
        if (primary) {
            const bool aPrimary = a.trackID() == *primary;
            const bool bPrimary = b.trackID() == *primary;
            // When both or neither are primary, the times below decide.
            if (aPrimary != bPrimary) {
                return aPrimary;
            }
        }
        const double ta = firstTime(a);
        const double tb = firstTime(b);
        // A plain `<` is false both ways for NaN and would make it tie with every number, which is
        // not a consistent order for the sort.
        if (std::isnan(ta) || std::isnan(tb)) {
            return !std::isnan(ta) && std::isnan(tb);
        }
        return ta < tb;
    });
}

} // namespace orvane::player
