#pragma once
// The quick controls of the overview inspector's "Ajustes" page: the recording switch with the
// engine's confirmation cycle, and the summary of the scene's sky and ground areas with the entries
// to the region editor over the live picture and to the zone editor. Each reads the model in its own
// observation scope and acts only through the model's operations.

#include "memory/ZoneEditorView.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QPushButton;

namespace orvane::app {
class BusyOperations;
class LinkOperations;
struct LinkState;
struct PictureState;
class RegionEditingOperations;
struct RegionEditingState;
class SettingsOperations;
struct SettingsState;
class StationOperations;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class PaintedText;
class StatusDot;
} // namespace orvane::widgets

namespace orvane::observe {

class RecordingQuickControl : public QWidget {
    Q_OBJECT
public:
    // The link, whose engine state and access the switch follows, and the engine's settings whose
    // recording switch it edits and saves.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::SettingsState& settings;
        app::SettingsOperations& settingsOps;
    };

    explicit RecordingQuickControl(Parts model, QWidget* parent = nullptr);

private:
    void refresh();

    const Parts model_;
    widgets::StatusDot* stateDot_;
    widgets::PaintedText* stateText_;
    QCheckBox* toggle_;
    widgets::PaintedText* status_;
    QPushButton* apply_;
    platform::ObservationTracker* tracker_;
};

class SceneAreasQuickControl : public QWidget {
    Q_OBJECT
public:
    // The link's engine state, whose memory record names the scene, the station's and the region
    // editor's operations its buttons call, and what the zone editor it opens takes.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        app::StationOperations& stationOps;
        const app::PictureState& picture;
        const app::RegionEditingState& regionEditor;
        app::RegionEditingOperations& regionEditorOps;
        app::BusyOperations& busyOps;
    };

    explicit SceneAreasQuickControl(Parts model, QWidget* parent = nullptr);

    // The zone editor's sheet while it is open.
    memory::ZoneEditorView* zoneEditor() const { return zones_; }
    // Opens the zone editor for the scene the engine's memory record names.
    void openZones();

private:
    void refresh();

    const Parts model_;
    QPushButton* editButton_;
    QPushButton* zonesButton_;
    QPointer<memory::ZoneEditorView> zones_;
    widgets::PaintedText* skyCount_;
    widgets::PaintedText* groundCount_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::observe
