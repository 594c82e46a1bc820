#pragma once
// The object-profile card at the replay instant: the frame the clip player shows, mapped to the
// measurement instant, the replayed track's marker there and the crop around its position. Built
// anew for every decoded frame, so it does no I/O, and of image work only cuts the part around the
// position (the widest crop window) from the whole frame when the player holds one.

#include "events/ObjectProfileCard.h"
#include "player/ClipTimeline.h"
#include "player/TrackReplay.h"
#include "player/WholeFrame.h"
#include "records/Event.h"
#include "records/Track.h"

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::app {
struct CatalogState;
class CatalogOperations;
struct ReviewState;
class ReviewOperations;
class StationOperations;
} // namespace orvane::app
namespace orvane::review {

// The player of the event under review, as the card reads it.
struct ReplayPlayerFacts {
    std::optional<double> frameClipTime;
    std::optional<QImage> frameImage;
    // The whole frame on screen, while the player makes whole frames; the crop is cut from it.
    std::shared_ptr<const player::WholeFrame> wholeFrame;
    std::optional<std::string> failed;
    std::optional<QSize> videoSize;
};

// Everything the card is built from.
struct ReplayCardFacts {
    std::optional<records::Event> event;
    std::optional<ReplayPlayerFacts> player; // only the player of this event
    std::shared_ptr<const player::TrackReplay> replayTrack;
    std::shared_ptr<const player::ClipTimeline> timeline = std::make_shared<player::ClipTimeline>();
    // The model's recorded tracks of the event; valid while the model's tracks do not change.
    const std::vector<records::Track>* tracks = nullptr;
    std::optional<QSizeF> measurementSize;
};

struct ReplayProfileCard {
    ReplayProfileCard() = delete;

    static events::ObjectProfileCardInputs card(const ReplayCardFacts& facts);
    // The marker of the replayed track on the frame on screen.
    static player::ReplayMarker marker(const ReplayCardFacts& facts);
    static std::string statusText(const player::ReplayMarker& marker);
    // What the facts are read from: the event and its tracks, the clip player and its replay, and
    // the scene the measurement frame comes from.
    struct Parts {
        const app::CatalogState& catalog;
        app::CatalogOperations& catalogOps;
        app::StationOperations& stationOps;
        const app::ReviewState& review;
        app::ReviewOperations& reviewOps;
    };
    // What the model says now (observed reads).
    static ReplayCardFacts facts(const Parts& model, const std::string& eventID);
};

} // namespace orvane::review
