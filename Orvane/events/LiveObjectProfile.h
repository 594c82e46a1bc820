#pragma once
// The profile card of the live object followed in the observe section, fed from the model's live
// crop: the preview picture around the object, a status saying how fresh that picture is, and the
// profile texts. The card is rebuilt every second, so the status ages without new frames, and at
// every change of what it reads. A followed track that is gone from the live picture (its event was
// chosen from the catalogue, or the object left) is shown as the event it belongs to: by the event's
// name, and with the event's saved picture where the view is given a way to show it. Main thread only.

#include "events/ObjectProfileCard.h"
#include "platform/Clock.h"
#include "records/Event.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

namespace orvane::app {
struct LinkState;
struct NavigationState;
class CatalogOperations;
struct PictureState;
class PictureOperations;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::events {

struct LiveObjectProfile {
    LiveObjectProfile() = delete;

    static constexpr double freshSeconds = 2.0;
    static constexpr std::string_view originNote =
        "Ampliação do preview. A resolução disponível limita os detalhes.";

    // What the card is read from: the link's engine state and connection, the selection, the
    // catalogue's tracks and events, and the live picture with its crop.
    struct Parts {
        const app::LinkState& link;
        const app::NavigationState& navigation;
        app::CatalogOperations& catalogOps;
        const app::PictureState& picture;
        app::PictureOperations& pictureOps;
    };

    // The card for the moment `now` (observed reads of the model).
    static ObjectProfileCardInputs card(const Parts& model, platform::WallTime now);

    // The event of the followed track when the live picture no longer has that track (neither in
    // the live track list nor in a current crop); nothing otherwise.
    static std::optional<records::Event> eventOfGoneTrack(const Parts& model);
};

class LiveObjectProfileView : public QWidget {
    Q_OBJECT
public:
    // What its card is read from.
    using Parts = LiveObjectProfile::Parts;

    // The saved profile of an event, shown in place of the card while the followed track is gone.
    using SavedProfile = std::function<QWidget*(const std::string& eventID, QWidget* parent)>;

    // `clock` gives "now" and the one-second tick; the system clock when none is given.
    explicit LiveObjectProfileView(Parts model, QWidget* parent = nullptr);
    LiveObjectProfileView(Parts model, platform::Clock& clock, QWidget* parent = nullptr);
    LiveObjectProfileView(Parts model, SavedProfile savedProfile, QWidget* parent = nullptr);

    ObjectProfileCard* card() const { return card_; }
    // The saved profile shown in place of the card, or null.
    QWidget* savedProfile() const { return saved_; }

private:
    void refresh();

    const Parts model_;
    platform::Clock& clock_;
    SavedProfile makeSaved_;
    ObjectProfileCard* card_;
    QWidget* saved_ = nullptr;
    std::string savedEventID_;
    platform::ObservationTracker* tracker_;
    platform::Timer tick_;
};

} // namespace orvane::events
