#pragma once
// The quick controls of the overview inspector's "Ajustes" page: the recording switch with the
// engine's confirmation cycle, and the summary of the scene's sky and ground areas with the entries
// to the region editor over the live picture and to the zone editor. Each reads the model in its own
// observation scope and acts only through the model's operations.

#include "app-model/ModelView.h"
#include "memory/ZoneEditorView.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QPushButton;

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
    explicit RecordingQuickControl(app::ModelView model, QWidget* parent = nullptr);

private:
    void refresh();

    const app::ModelView model_;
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
    explicit SceneAreasQuickControl(app::ModelView model, QWidget* parent = nullptr);

    // The zone editor's sheet while it is open.
    memory::ZoneEditorView* zoneEditor() const { return zones_; }
    // Opens the zone editor for the scene the engine's memory record names.
    void openZones();

private:
    void refresh();

    const app::ModelView model_;
    QPushButton* editButton_;
    QPushButton* zonesButton_;
    QPointer<memory::ZoneEditorView> zones_;
    widgets::PaintedText* skyCount_;
    widgets::PaintedText* groundCount_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::observe
