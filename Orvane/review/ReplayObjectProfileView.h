#pragma once
// The object-profile card of the event under review: while the model's clip player holds this
// event's clip, the card of the frame on screen (it follows every decoded frame); otherwise the card
// cut from a saved keyframe, whose load starts when it is shown and is dropped when the player
// takes over again. Only reads the model; while it shows the replay card, it holds the player's
// whole frames, so the crop is cut from the frame at its own size. Once hidden it follows nothing
// (following, it would build the card again with every frame) until it is shown again.

#include "player/ReviewPlayback.h"

#include <QWidget>
#include <string>

namespace orvane::app {
class CatalogOperations;
struct CatalogState;
class LinkOperations;
struct LinkState;
class ReviewOperations;
struct ReviewState;
class StationOperations;
} // namespace orvane::app
namespace orvane::events {
class ObjectProfileCard;
}
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::review {

class SavedObjectProfileView;

class ReplayObjectProfileView : public QWidget {
    Q_OBJECT
public:
    // The clip player and the replay, the facts of the replay card, and what the saved-keyframe card
    // takes.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::CatalogState& catalog;
        app::CatalogOperations& catalogOps;
        app::StationOperations& stationOps;
        const app::ReviewState& review;
        app::ReviewOperations& reviewOps;
    };

    ReplayObjectProfileView(Parts model, std::string eventID, QWidget* parent = nullptr);

    // The replay card, while the player holds this event's clip; else null.
    events::ObjectProfileCard* replayCard() const { return replayCard_; }
    // The saved-keyframe card otherwise; else null.
    SavedObjectProfileView* savedCard() const { return saved_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    const Parts model_;
    const std::string eventID_;
    events::ObjectProfileCard* replayCard_ = nullptr;
    SavedObjectProfileView* saved_ = nullptr;
    platform::ObservationTracker* tracker_;
    // While the replay card is on screen, the player makes the whole frame it is cut from.
    player::WholeFrames wholeFrames_;
    bool shownReplay_ = false; // the replay card shows a frame's facts
    // Hidden with the part it is in after it was shown. Hidden so or on its own, it follows nothing,
    // not even every frame of the clip, until it is shown again.
    bool hidden_ = false;
};

} // namespace orvane::review
