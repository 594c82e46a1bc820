#pragma once
// The replay area of one saved event: a heading with the magnifier button and the clip's state, a
// subtitle, the 16:9 picture (the clip with the measured track drawn over the exact decoded still,
// or the keyframe poster and a message while no frame can be shown), the transport, the status line,
// the replay layer switches and the clip's provenance.
//
// The view keeps no engine data: its refresh, under an observation scope, reads the model and the
// player of this event (the model's player when its event id is this view's) and hands plain values
// to its passive parts. Its own state is the magnifier (on, pointer, Esc monitor) and the short
// emphasis after a jump. It moves the clip once to the chosen track's first measured moment when the
// player, the timeline and the tracks are all there.

#include "app-model/ClientPrefs.h"
#include "platform/Clock.h"
#include "playback/MagnifierLens.h"
#include "playback/PlaybackRules.h"
#include "player/ClipTimeline.h"
#include "player/ReviewPlayback.h"
#include "player/TrackReplay.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QPushButton;

namespace orvane::app {
class CatalogOperations;
struct CatalogState;
class LinkOperations;
struct LinkState;
class NavigationOperations;
class ReviewOperations;
struct ReviewState;
class SettingsOperations;
struct SettingsState;
class StationOperations;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class Chip;
class PaintedText;
} // namespace orvane::widgets

namespace orvane::playback {

class PlaybackPicture;
class PlaybackStatusLine;
class PlaybackTransport;
class ZoomEscapeMonitor;

class EventPlaybackView : public QWidget {
    Q_OBJECT
public:
    // The link, the event with its tracks and clip, the clip player and the review's operations, the
    // scene it maps marks with, the client preferences it reads and saves, and the navigation that opens
    // the event.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        app::NavigationOperations& navigationOps;
        const app::CatalogState& catalog;
        app::CatalogOperations& catalogOps;
        app::StationOperations& stationOps;
        const app::ReviewState& review;
        app::ReviewOperations& reviewOps;
        const app::SettingsState& settings;
        app::SettingsOperations& settingsOps;
    };

    // Stores the whole preferences record after a layer switch changed one of its fields.
    using SavePrefs = std::function<void(const app::ClientPrefs&)>;

    // Saves the preferences in the standard user defaults, where the shared model reads them.
    EventPlaybackView(Parts model, std::string eventID, QWidget* parent = nullptr);
    EventPlaybackView(Parts model, std::string eventID, SavePrefs savePrefs,
                      platform::Clock& clock = platform::Clock::system(), QWidget* parent = nullptr);
    ~EventPlaybackView() override;

    const std::string& eventID() const { return eventID_; }

    PlaybackPicture* picture() const { return picture_; }
    PlaybackTransport* transport() const { return transport_; }
    PlaybackStatusLine* statusLine() const { return status_; }
    QPushButton* zoomButton() const { return zoomButton_; }
    QCheckBox* markerToggle() const { return markerToggle_; }
    QCheckBox* trailToggle() const { return trailToggle_; }
    QCheckBox* fullPathToggle() const { return fullPathToggle_; }

    // View state, for tests.
    bool zoomEnabled() const { return zoomEnabled_; }
    const std::optional<QPointF>& zoomPoint() const { return zoomPoint_; }
    bool zoomMonitorInstalled() const { return !zoomEscapeMonitor_.isNull(); }
    const std::optional<std::string>& jumpNote() const { return jumpNote_; }
    bool emphasized() const;

    // The operator's actions, also reached through the controls.
    void toggleZoom();
    void selectTrack(QPointF point, QSizeF bounds);
    void goToEvent();
    void jumpToFirstObservation();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What one refresh read of the model, handed to every part.
    struct Snapshot;

    void buildHeading(QWidget* into);
    void buildToggles(QWidget* into);
    void buildProvenance(QWidget* into);
    void refresh();
    Snapshot read() const;
    void refreshPicture(const Snapshot& s);
    void refreshTransport(const Snapshot& s);
    void refreshStatus(const Snapshot& s);
    void refreshProvenance(const Snapshot& s);
    void applyReactions(const Snapshot& s);

    player::ReviewPlayback* playerOfThisEvent() const;
    // Whether `focus` lies in the review this view plays for.
    bool inReview(const QWidget* focus) const;
    void togglePlay();
    void step(int frames);
    // Seeks `seconds` on from where the player is (or is going).
    void move(double seconds);
    void speakTransport(const Snapshot& s);
    std::optional<double> eventStartClipTime() const;
    void applyOpeningPosition();
    void disableZoom();
    // Asks `player` (none: no player) for the part of its frames `detail` names, and the player
    // asked before for none.
    void askDetail(player::ReviewPlayback* player, std::optional<MagnifierLens::Detail> detail);
    void installZoomEscapeMonitor();
    void emphasize(const std::string& note);
    void setLayer(bool app::ClientPrefs::*flag, bool on);
    void displayReady(player::ReviewPlayback* player, const std::string& reportedID);

    const Parts model_;
    const std::string eventID_;
    SavePrefs savePrefs_;
    platform::Clock& clock_;

    // View state.
    std::optional<platform::MonotonicTime> emphasizeUntil_;
    std::optional<std::string> jumpNote_;
    platform::Timer emphasisTimer_;
    bool zoomEnabled_ = false;
    // The operator played, paused or stepped: the outcome is said once it shows.
    bool sayPlaying_ = false;
    bool sayPosition_ = false;
    std::optional<bool> playingShown_;
    std::optional<double> positionShown_;
    std::optional<QPointF> zoomPoint_;
    QPointer<ZoomEscapeMonitor> zoomEscapeMonitor_;
    // While the lens shows, the player it magnifies makes the part of each frame it shows.
    QPointer<player::ReviewPlayback> detailPlayer_;
    std::optional<MagnifierLens::Detail> detailAsked_;

    // What the reactions compare with.
    std::optional<std::string> lastReadiness_;
    std::shared_ptr<const player::ClipTimeline> lastTimeline_;
    std::shared_ptr<const std::vector<player::TrackReplay>> lastTracks_;
    bool lastCanUseZoom_ = false;
    bool statusShown_ = false;
    // Whether the zoom button was last given the look of the open lens: set again only when it
    // changes, since the view refreshes on every frame.
    std::optional<bool> zoomLook_;

    widgets::PaintedText* subtitle_;
    QPushButton* zoomButton_;
    widgets::Chip* clipChip_;
    PlaybackPicture* picture_;
    PlaybackTransport* transport_;
    PlaybackStatusLine* status_;
    QCheckBox* markerToggle_;
    QCheckBox* trailToggle_;
    QCheckBox* fullPathToggle_;
    widgets::PaintedText* fidelity_;
    widgets::PaintedText* preRoll_;
    widgets::PaintedText* postRoll_;
    widgets::PaintedText* fps_;
    widgets::PaintedText* size_;
    widgets::PaintedText* measurement_;
    widgets::PaintedText* degraded_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::playback
