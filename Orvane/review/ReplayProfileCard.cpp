/*
 * Turns the state of the clip player into the texts, colours and crop of an object-profile card.
 * facts() takes a snapshot of the model, and card() works from that snapshot alone. It maps the
 * clip time of the shown frame to an instant, asks marker() for the replayed track's position
 * there, scales the position into frame pixels and cuts the picture around it. Without a position
 * the card is still built, with fallback texts and no picture.
 */
#include "review/ReplayProfileCard.h"

#include "app-model/CatalogState.h"
#include "app-model/ReviewState.h"
#include "app-model/StationState.h"
#include "events/ObjectProfileContent.h"
#include "player/ReviewPlayback.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "records/Source.h"
#include "review/ProfileGeometry.h"
#include "widgets/WidgetParts.h"

namespace orvane::review {

using events::ObjectProfileContent;
using player::ReplayMarker;
using presentation::Theme;

namespace {

constexpr const char* notOwnHypothesis =
    "Sem hipótese individual para esta trilha: a hipótese do evento pertence ao objeto principal.";

} // namespace

ReplayMarker ReplayProfileCard::marker(const ReplayCardFacts& facts) {
    if (!facts.replayTrack) {
        return ReplayMarker::unavailable(records::ReplayUnavailable::unknown);
    }
    // card() maps the clip time in the same way. Change both together, or the status text and the
    // repeated-frame mark would speak of different instants.
    const player::ClipInstant instant =
        facts.player && facts.player->frameClipTime
            ? facts.timeline->instant(*facts.player->frameClipTime)
            : player::ClipInstant::unavailable(records::ReplayUnavailable::clipUnavailable);
    // The tolerance follows the clip's rate: at 30 fps a measurement may lie 0.6 / 30 = 0.02 s
    // from the instant. The timeline is needed here even when there is no clip time, so it must
    // not be null once a track is set.
    return facts.replayTrack->marker(instant, ProfileGeometry::replayTolerance(facts.timeline->fps()));
}

std::string ReplayProfileCard::statusText(const ReplayMarker& marker) {
    switch (marker.kind) {
    case ReplayMarker::Case::measured:
        return "Neste quadro";
    case ReplayMarker::Case::repeatedFrame:
        return "Quadro repetido";
    case ReplayMarker::Case::beforeFirst:
        return "Antes do objeto aparecer";
    case ReplayMarker::Case::afterLast:
        return "Após a última observação";
    // Both cases leave the switch for the shared text below, so the operator sees no difference
    // between a frame without a measurement and a replay that is unavailable.
    case ReplayMarker::Case::noMeasurement:
    case ReplayMarker::Case::unavailable:
        break;
    }
    return "Sem medição neste quadro";
}

events::ObjectProfileCardInputs ReplayProfileCard::card(const ReplayCardFacts& facts) {
    const std::optional<ReplayPlayerFacts>& player = facts.player;
    const std::optional<std::string> trackID =
        facts.replayTrack ? std::optional<std::string>(facts.replayTrack->trackID()) : std::nullopt;

    // The instant on screen and the replayed track's marker there.
    const player::ClipInstant instant =
        player && player->frameClipTime
            ? facts.timeline->instant(*player->frameClipTime)
            : player::ClipInstant::unavailable(records::ReplayUnavailable::clipUnavailable);
    const ReplayMarker mark = marker(facts);
    const std::optional<player::ReplayObservation>& position = mark.observation;

    // The frame and the centre of the position in it.
    std::optional<QImage> frame;
    std::shared_ptr<const player::WholeFrame> whole;
    // After a playback failure a still may remain in the facts. It is ignored, so the card shows
    // no crop beside the failure text.
    if (player && !player->failed && player->frameImage) {
        frame = player->frameImage;
        whole = player->wholeFrame;
    }
    // The crop is cut from the whole frame when the player makes one, else from the shown picture.
    const std::optional<QSize> frameSize = whole   ? std::optional<QSize>(whole->size())
                                           : frame ? std::optional<QSize>(frame->size())
                                                   : std::nullopt;
    std::optional<QPointF> centre;
    // The centre is in the pixels of the picture chosen above. It stays empty without a measured
    // position, a measurement size or a video size, or when the shapes differ, and then no picture
    // is set below.
    if (frameSize && position) {
        centre = ProfileGeometry::frameCentre(position->x, position->y, facts.measurementSize,
                                              player->videoSize, *frameSize);
    }

    std::optional<records::Track> track;
    if (trackID && facts.tracks) {
        for (const records::Track& candidate : *facts.tracks) {
            if (candidate.id == *trackID) {
                // Only what the features are read from: the card is built on every frame, and a
                // track's observations may run into the thousands.
                track.emplace();
                track->id = candidate.id;
                track->features = candidate.features;
                track->observedRatio = candidate.observedRatio;
                break;
            }
        }
    }
    // The track is still empty here when nothing is replayed or the recorded tracks lack its id;
    // the id is passed on its own for that case.
    const std::optional<records::TrackFeatures> features =
        ObjectProfileContent::features(facts.event, track, trackID);

    events::ObjectProfileCardInputs card;
    // The replayed track names the card first, then the event; the plain word is left for when
    // neither is known.
    if (facts.replayTrack) {
        card.identifier = widgets::qs(facts.replayTrack->label());
    } else if (facts.event) {
        card.identifier = widgets::qs(records::eventName(*facts.event));
    } else {
        card.identifier = QStringLiteral("Objeto");
    }
    card.statusText =
        player && player->failed ? QStringLiteral("Falha ao reproduzir") : widgets::qs(statusText(mark));
    card.statusColor = mark.kind == ReplayMarker::Case::measured ? Theme::cyan() : Theme::orange();
    const player::ClipInstant::Mapped* mapped = instant.mappedValue();
    // An instant that could not be mapped is not stale: only a mapped one can be marked as
    // duplicated.
    card.isStale = mapped && mapped->duplicated;
    if (centre && whole) {
        // Only the part every zoom's window fits in is turned into pixels.
        events::ObjectZoom widest = events::ObjectZooms::all().front();
        // The widest zoom is found by comparing the windows, so the order of the list does not
        // matter, but the list must hold at least one zoom.
        for (const events::ObjectZoom zoom : events::ObjectZooms::all()) {
            if (events::ObjectZooms::window(zoom) > events::ObjectZooms::window(widest)) {
                widest = zoom;
            }
        }
        const std::optional<QRect> part =
            events::ObjectProfile::cropRect(*centre, QSizeF(*frameSize), widest);
        // A null cut leaves fullImage unset rather than falling back to the shown picture, whose
        // pixels may not match a centre computed for the whole frame.
        if (QImage cut = part ? whole->cut(*part) : QImage(); !cut.isNull()) {
            card.fullImage = std::move(cut);
            // The origin ties the cut to the whole frame. For a part that starts at (400, 200), a
            // centre of (700, 350) lies at (300, 150) within the cut.
            card.imageOrigin = part->topLeft();
        }
    } else if (centre) {
        // No whole frame exists here, so the centre was computed for this very picture and no
        // origin is needed.
        card.fullImage = frame;
    }
    // Centre and size stay in the coordinates of the full frame even when fullImage is only a part
    // of it. Giving them in the cut's pixels would apply the origin twice.
    card.centerInImage = centre;
    if (frameSize) {
        card.imageSize = QSizeF(*frameSize);
    }
    card.originNote =
        player && player->frameClipTime
            ? widgets::qs("Recorte do vídeo • " + records::Formatters::mediaTime(player->frameClipTime))
            : QStringLiteral("Recorte do vídeo");
    card.appearance = widgets::qs(ObjectProfileContent::appearance(features, std::nullopt));
    card.shape = widgets::qs(ObjectProfileContent::shape(features));
    // Width and height come from the observation at this instant, so the size text can change from
    // frame to frame while the track's features stay the same.
    card.sizeText = widgets::qs(
        ObjectProfileContent::sizeText(features, position ? std::optional<double>(position->w) : std::nullopt,
                                       position ? std::optional<double>(position->h) : std::nullopt));
    card.trajectoryText = widgets::qs(ObjectProfileContent::trajectoryText(features));
    // The event's hypothesis belongs to its main object. Showing it for another replayed track
    // would credit that track with a finding that is not its own.
    if (ObjectProfileContent::isPrimary(facts.event, trackID)) {
        card.hypothesisSentence = widgets::qs(
            presentation::Labels::hypothesisSentence(ObjectProfileContent::hypothesis(facts.event, trackID)));
    } else {
        card.hypothesisSentence = QString::fromUtf8(notOwnHypothesis);
    }
    for (const auto& [label, value] : ObjectProfileContent::secondary(features, track, std::nullopt)) {
        card.secondary.emplace_back(widgets::qs(label), widgets::qs(value));
    }
    if (facts.event && facts.event->limitations) {
        card.limitations = *facts.event->limitations;
    }
    card.emptyMessage = QStringLiteral("Sem posição medida para ampliar neste quadro.");
    return card;
}

ReplayCardFacts ReplayProfileCard::facts(const Parts& model, const std::string& eventID) {
    ReplayCardFacts facts;
    facts.event = model.catalogOps.event(eventID);
    // With no player, or one on another event, facts.player stays empty, and the instant then
    // becomes clipUnavailable instead of using a foreign clip's time.
    if (const std::shared_ptr<player::ReviewPlayback>& player = model.review.playback.get();
        player && player->eventID == eventID) {
        ReplayPlayerFacts shown;
        shown.frameClipTime = player->frameClipTime.get();
        // Picture and whole frame are taken from one still, so they belong to the same decoded
        // frame and the crop matches what is on screen.
        if (const std::optional<player::FrameStill>& still = player->frameImage.get()) {
            shown.frameImage = still->image;
            shown.wholeFrame = still->whole;
        }
        shown.failed = player->failed.get();
        shown.videoSize = player->videoSize.get();
        facts.player = std::move(shown);
    }
    facts.replayTrack = model.reviewOps.replayTrack(eventID);
    facts.timeline = model.reviewOps.timeline(eventID);
    const std::map<std::string, std::vector<records::Track>>& tracks = model.catalog.tracksByEvent.get();
    if (auto found = tracks.find(eventID); found != tracks.end()) {
        facts.tracks = &found->second;
    }
    // The scene id and the calibration version both come from the event. Without it the
    // measurement size stays empty, frameCentre refuses, and the card has no crop.
    if (facts.event) {
        const std::map<std::string, records::ReplayMetadata>& replays = model.review.replayByEvent.get();
        const auto found = replays.find(eventID);
        // Null is allowed: measurementSize then goes straight to the scene's calibration.
        const records::ReplayMetadata* replay = found != replays.end() ? &found->second : nullptr;
        facts.measurementSize = ProfileGeometry::measurementSize(
            *facts.event, replay, model.stationOps.scene(facts.event->sceneId));
    }
    return facts;
}

} // namespace orvane::review
