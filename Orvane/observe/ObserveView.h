#pragma once
// The observe section's screen: the top bar (station cluster with the source picker, the scoreboard
// of live readouts, the loadout of overlay switches), the live picture, the live or replay transport
// and the status strip, stacked top to bottom.
//
// The screen keeps no engine data: each of its parts (the live picture, the top bar, the
// scoreboard, the transport, the strip) reads the model under an observation scope of its own and
// hands plain values to its rows, so a new picture refreshes the picture and the readouts it changes
// and nothing else; the rows act only through the model's operations and preferences. The drag of
// the replay timeline is the screen's only state.

#include "app-model/ClientPrefs.h"
#include "observe/TransportRules.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QToolButton;
class QAction;
class QShortcut;

namespace orvane::app {
struct BusyState;
class CatalogOperations;
struct LaunchState;
class LinkOperations;
struct LinkState;
class NavigationOperations;
struct NavigationState;
class PictureOperations;
struct PictureState;
class RegionEditingOperations;
struct RegionEditingState;
class SettingsOperations;
struct SettingsState;
class StationOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::records {
struct Source;
}
namespace orvane::widgets {
class ConfirmedChoice;
class PaintedText;
class PlainSymbolButton;
class StatusDot;
} // namespace orvane::widgets

namespace orvane::regions {
class RegionEditorLayer;
} // namespace orvane::regions

namespace orvane::observe {

class FittingRow;
class HudChip;
class PreviewView;
class RegionEditButton;
class ReplayTimeline;
class StatusStrip;

class ObserveView : public QWidget {
    Q_OBJECT
public:
    // The link, the local engine's launch, the selection and its navigation, the catalogue's, the
    // station's and the live picture's state and operations, the engine's settings, the region editor
    // and the busy keys, and what its loadout and region editor take.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::LaunchState& launch;
        const app::NavigationState& navigation;
        app::NavigationOperations& navigationOps;
        app::CatalogOperations& catalogOps;
        const app::StationState& station;
        app::StationOperations& stationOps;
        const app::PictureState& picture;
        app::PictureOperations& pictureOps;
        const app::SettingsState& settings;
        app::SettingsOperations& settingsOps;
        const app::RegionEditingState& regionEditor;
        app::RegionEditingOperations& regionEditorOps;
        const app::BusyState& busyKeys;
    };

    // Stores the whole preferences record after the loadout changed one of its overlay flags.
    using SavePrefs = std::function<void(const app::ClientPrefs&)>;

    // Saves the preferences in the standard user defaults, where the shared model reads them.
    explicit ObserveView(Parts model, QWidget* parent = nullptr);
    ObserveView(Parts model, SavePrefs savePrefs, QWidget* parent = nullptr);

    PreviewView* picture() const { return picture_; }
    StatusStrip* strip() const { return strip_; }
    ReplayTimeline* timeline() const { return timeline_; }
    QComboBox* sourcePicker() const { return sourcePicker_; }

    // The picker's choice of `value` (the empty value is "Nenhuma fonte").
    void chooseSource(const std::string& value);

private:
    void buildTopBar(QWidget* bar);
    void buildBottomBar(QWidget* bar);
    void refreshAllNow();
    void refreshPicture();
    void refreshTopBar();
    void refreshScoreboard();
    void refreshStrip();
    void refreshSourcePicker();
    // Says the source the operator chose once the engine uses it.
    void sayChosenSource(const std::vector<records::Source>& sources);
    void refreshTransport(const TransportRules::Inputs& in);
    TransportRules::Inputs transportInputs() const;
    void act(TransportRules::Action action);
    void seekTo(double seconds);
    void setOverlayFlag(bool app::ClientPrefs::*flag, bool on);

    const Parts model_;
    SavePrefs savePrefs_;
    TransportRules::Scrub scrub_;
    bool updatingPicker_ = false;

    widgets::StatusDot* captureDot_;
    widgets::PlainSymbolButton* addCamera_;
    QComboBox* sourcePicker_;
    widgets::ConfirmedChoice* sourceChoice_;
    std::optional<std::string> awaitedSource_;
    widgets::PaintedText* captureLabel_;
    FittingRow* board_;
    QWidget* trackBadge_;
    widgets::PaintedText* trackBadgeText_;
    widgets::PaintedText* fpsReadout_;
    widgets::PaintedText* frameReadout_;
    widgets::PaintedText* clockReadout_;
    RegionEditButton* regionButton_;
    regions::RegionEditorLayer* regionEditor_;
    HudChip* trailsChip_;
    HudChip* contoursChip_;
    QToolButton* layers_;
    QAction* regionsLayer_;
    QAction* starsLayer_;

    PreviewView* picture_;
    QShortcut* endSelection_;

    QWidget* liveTransport_;
    QPushButton* previewButton_;
    QPushButton* observeButton_;
    QPushButton* pauseButton_;
    QPushButton* liveMarkButton_;
    QWidget* replayTransport_;
    QPushButton* replayPauseButton_;
    widgets::PaintedText* currentTime_;
    ReplayTimeline* timeline_;
    widgets::PaintedText* durationText_;
    widgets::PaintedText* positionOnly_;
    QPushButton* replayMarkButton_;
    widgets::PaintedText* hint_;

    StatusStrip* strip_;
    platform::ObservationTracker* pictureTracker_;
    platform::ObservationTracker* topBarTracker_;
    platform::ObservationTracker* scoreboardTracker_;
    platform::ObservationTracker* transportTracker_;
    platform::ObservationTracker* stripTracker_;
};

} // namespace orvane::observe
