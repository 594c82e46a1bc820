/*
 * Pure functions that turn flags and records into the decisions of the playback view; they keep no
 * state, so the same inputs give the same answer. Where several conditions hold at once, the order
 * of the tests is the priority, and moving a test changes what the user sees. A click on the
 * picture takes two steps: pickCandidates collects the marks drawn at one instant, then pickTrack
 * brings them into view coordinates and chooses one. The sizes and rates come from the replay
 * metadata first, with the event or the scene calibration as the second source.
 */
#include "playback/PlaybackRules.h"

#include "player/ReplayGeometry.h"
#include "presentation/MarkPainter.h"

#include <algorithm>
#include <cmath>

namespace orvane::playback::PlaybackRules {

// A spent opening answers wait just as missing data does, so asking again after each change cannot
// move the clip twice once the caller has set openingSpent.
OpeningStep openingStep(const OpeningInputs& in) {
    if (!in.playerOfThisEvent || !in.playerReady || in.openingSpent || !in.timelineUsable ||
        in.replayLoading) {
        return OpeningStep::wait;
    }
    // A marked event has no tracks to wait for.
    if (!in.tracksStored && !(in.eventLoaded && in.eventManual)) {
        return OpeningStep::wait;
    }
    return OpeningStep::proceed;
}

Content content(const ContentInputs& in) {
    // A failed player still counts as this event's player, so failure is tested first; after the
    // plain player test it would never be reached.
    if (in.playerOfThisEvent && in.playerFailed) {
        return in.poster ? Content::playerFailedOverPoster : Content::playerFailed;
    }
    if (in.playerOfThisEvent) {
        return Content::player;
    }
    // Loading outranks an error: when both flags are set, the download is shown and not the
    // failure.
    if (in.playbackLoading) {
        return in.poster ? Content::downloadingOverPoster : Content::downloading;
    }
    if (in.playbackError) {
        return in.poster ? Content::fetchFailedOverPoster : Content::fetchFailed;
    }
    return in.poster ? Content::clipStateOverPoster : Content::clipState;
}

MarkerRow markerRow(const MarkerRowInputs& in) {
    // What is still coming is told as coming, not as missing: the description under way, the clip
    // on its way down.
    if (in.descriptionLoading) {
        return MarkerRow::preparing;
    }
    if (in.timelineUnavailable) {
        return MarkerRow::timelineUnavailable;
    }
    if (!in.playerOfThisEvent && in.clipDownloading) {
        return MarkerRow::preparing;
    }
    // Either a displayed frame or a still ends the wait. A failed player skips this row, because
    // no frame would come to end it, and falls through to the track rows.
    if (in.playerOfThisEvent && !in.playerFailed && !in.displayReady && !in.hasStill) {
        return MarkerRow::preparing;
    }
    return in.hasTrack ? MarkerRow::marker : MarkerRow::noTrack;
}

std::vector<PickCandidate> pickCandidates(const std::vector<player::TrackReplay>& tracks,
                                          const player::ClipInstant& instant, double toleranceS) {
    std::vector<PickCandidate> out;
    for (const player::TrackReplay& track : tracks) {
        const player::ReplayMarker marker = track.marker(instant, toleranceS);
        // The observation is tested along with the kind because its coordinates are read just
        // below. Tracks of the other kinds add no candidate, and the rest keep the order of the
        // tracks, which settles ties in pickTrack.
        if ((marker.kind == player::ReplayMarker::Case::measured ||
             marker.kind == player::ReplayMarker::Case::repeatedFrame) &&
            marker.observation) {
            out.push_back({track.trackID(), marker.observation->x, marker.observation->y,
                           marker.kind == player::ReplayMarker::Case::measured});
        }
    }
    return out;
}

bool proportionsAgree(QSizeF measurement, QSizeF video) {
    return player::proportionsAgree(measurement, video);
}

std::optional<std::string> pickTrack(const std::vector<PickCandidate>& candidates, QPointF point,
                                     QSizeF bounds, QSizeF video, QSizeF measurement) {
    // The negated comparisons also turn away NaN sizes. Proportions must agree because x and y are
    // scaled separately below, and a measured image of another shape would put the marks in the
    // wrong place.
    if (!proportionsAgree(measurement, video) || candidates.empty() || !(bounds.width() > 0) ||
        !(bounds.height() > 0)) {
        return std::nullopt;
    }
    // The picture may fill only part of the area; a click on the bars beside it picks nothing,
    // even with a mark less than 40 points away.
    const QRectF rect = presentation::MarkPainter::aspectFit(video.width(), video.height(), bounds);
    if (!(rect.width() > 0) || !(rect.height() > 0) || !presentation::MarkPainter::contains(rect, point)) {
        return std::nullopt;
    }
    constexpr double reach = 40;
    const PickCandidate* bestMeasured = nullptr;
    double measuredDistance = 0;
    const PickCandidate* bestRepeated = nullptr;
    double repeatedDistance = 0;
    for (const PickCandidate& candidate : candidates) {
        if (!std::isfinite(candidate.x) || !std::isfinite(candidate.y)) {
            continue;
        }
        // Measurement pixels become view points: with a measured width of 1280 and a fitted
        // rectangle 800 wide from left 0, x = 640 lands at 640 * (800 / 1280) = 400. The video's
        // own pixel size matters only for the fitted rectangle.
        const QPointF at(rect.left() + candidate.x * (rect.width() / measurement.width()),
                         rect.top() + candidate.y * (rect.height() / measurement.height()));
        const double d = std::hypot(at.x() - point.x(), at.y() - point.y());
        // The limit is strict, so a mark exactly 40 points away is out of reach.
        if (!(d < reach)) {
            continue;
        }
        // The two references select the slot to update, so measured and repeated marks compete
        // only among their own kind. The stored pointers refer to elements of the candidates,
        // which outlive the loop.
        const PickCandidate*& best = candidate.measured ? bestMeasured : bestRepeated;
        double& bestDistance = candidate.measured ? measuredDistance : repeatedDistance;
        if (best == nullptr || d < bestDistance) {
            best = &candidate;
            bestDistance = d;
        }
    }
    // Kind goes before distance: a measured mark 39 points away wins over a repeated one 2 points
    // away.
    if (bestMeasured) {
        return bestMeasured->id;
    }
    if (bestRepeated) {
        return bestRepeated->id;
    }
    return std::nullopt;
}

std::optional<QSizeF> measurementSize(const records::ReplayMetadata* metadata,
                                      const std::optional<records::Event>& event,
                                      const std::optional<records::Scene>& scene) {
    // A measurement frame with a missing or non-positive side does not end the search; the
    // calibration below is tried next.
    if (metadata && metadata->measurementFrame) {
        const records::ReplayMeasurementFrame& frame = *metadata->measurementFrame;
        if (frame.width && frame.height && *frame.width > 0 && *frame.height > 0) {
            return QSizeF(*frame.width, *frame.height);
        }
    }
    if (!event || !scene || !scene->calibration) {
        return std::nullopt;
    }
    const records::Calibration& calibration = *scene->calibration;
    // Both versions must be present and equal. A calibration of another version may describe an
    // image of another size, which would misplace the marks.
    if (!calibration.version || !event->calibrationVersion ||
        *calibration.version != *event->calibrationVersion) {
        return std::nullopt;
    }
    if (!calibration.imageWidth || !calibration.imageHeight || *calibration.imageWidth <= 0 ||
        *calibration.imageHeight <= 0) {
        return std::nullopt;
    }
    return QSizeF(static_cast<double>(*calibration.imageWidth),
                  static_cast<double>(*calibration.imageHeight));
}

double stepFPS(const records::ReplayMetadata* metadata, const std::optional<records::Event>& event) {
    constexpr double fallback = 25;
    // Once the metadata has a rate, the event's is not consulted: 0 in the metadata and 30 in the
    // event give 25. Metadata without a rate leaves the choice to the event.
    if (metadata && metadata->clip && metadata->clip->fps) {
        return *metadata->clip->fps > 0 ? *metadata->clip->fps : fallback;
    }
    if (event && event->clip) {
        return event->clip->fps && *event->clip->fps > 0 ? *event->clip->fps : fallback;
    }
    return fallback;
}

std::optional<double> clipTimeOf(const std::optional<records::TimeRef>& time,
                                 const player::ClipTimeline& timeline) {
    if (!time || !time->mediaPtsS) {
        return std::nullopt;
    }
    const player::ClipSeekTarget target = timeline.clipTime(*time->mediaPtsS);
    if (target.kind != player::ClipSeekTarget::Case::time) {
        return std::nullopt;
    }
    return target.seconds;
}

// A NaN duration fails the comparison too and gives 0.1, so the result is above zero whatever the
// player reports.
double layoutDuration(double playerDuration) {
    return playerDuration > 0.1 ? playerDuration : 0.1;
}

std::optional<std::string> posterKeyframeName(const std::optional<records::Event>& event) {
    if (!event || !event->keyframes) {
        return std::nullopt;
    }
    // The order of this list decides, not the order in which the event stores its keyframes.
    for (const char* candidate : {"edge", "before", "after"}) {
        const bool present = std::any_of(event->keyframes->begin(), event->keyframes->end(),
                                         [&](const records::Keyframe& k) { return k.name == candidate; });
        if (present) {
            return std::string(candidate);
        }
    }
    return std::nullopt;
}

// Gives "e1|true" for a ready player of event e1, and "|false" without a player even if
// playerReady is set.
std::string readinessToken(const std::optional<std::string>& playerEventID, bool playerReady) {
    return playerEventID.value_or("") + "|" + (playerEventID && playerReady ? "true" : "false");
}

bool canUseZoom(const ZoomInputs& in) {
    return in.playerOfThisEvent && !in.playerFailed && (in.displayReady || in.hasStill) && in.hasVideoSize;
}

} // namespace orvane::playback::PlaybackRules
