#pragma once
// The inspector of the observe and events sections: what the selection names (a recorded event, or
// a live track together with the event that holds it), from top to bottom: a header line with state
// chips, the object-profile card, the actions (open the event, classify it), the collapsible
// "Evidências do evento" (thumbnail, verdict card with the summary sentence and the limitations,
// evidence tiles) and the "Diagnóstico técnico" with its four collapsible groups.
//
// It reads the model and changes state only by opening the review, presenting the relabel sheet,
// asking for the event's context and opening or closing its groups. Without an event or track it
// shows a hint. Everything is derived again at each refresh; the widgets are rebuilt only when what
// they show changed.

#include "events/RelabelSheet.h"
#include "records/EngineState.h"
#include "records/Event.h"
#include "records/Track.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvane::app {
class AppModel;
}
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class SelectableText;
} // namespace orvane::widgets

namespace orvane::events {

class InspectorGroup;

// Views of other screens that the inspector places when they are given.
struct EventInspectorParts {
    // The object profile of the live selected track (observe section).
    std::function<QWidget*(app::AppModel&, QWidget* parent)> liveProfile;
    // The saved object profile of an event (other sections).
    std::function<QWidget*(app::AppModel&, const std::string& eventID, QWidget* parent)> savedProfile;
    // The keyframe thumbnail of an event; a still of its thumbnail keyframe when none is given.
    std::function<QWidget*(app::AppModel&, const records::Event&, QWidget* parent)> thumbnail;
};

class EventInspector : public QWidget {
    Q_OBJECT
public:
    explicit EventInspector(app::AppModel& model, EventInspectorParts parts = {}, QWidget* parent = nullptr);

    bool showRelabel() const { return showRelabel_; }
    bool reasonExpanded() const { return reasonExpanded_; }
    bool evidenceOpen() const { return evidenceOpen_; }
    RelabelSheet* relabelSheet() const { return sheet_; }
    // Presents the relabel sheet for the shown event (nothing without one).
    void presentRelabel();

    // What was last rebuilt from (tests).
    std::size_t rebuildCount() const { return rebuilds_; }

private:
    // Everything the shown widgets are built from; a refresh that derives the same rebuilds nothing.
    struct Inputs {
        enum class Panel { hint, body } panel = Panel::hint;
        bool observe = false;
        std::optional<records::Event> event;
        std::optional<records::Track> track;
        std::optional<std::string> profileTrackID;
        // Of the engine state, only what is shown: the recording section and the capture limitations.
        std::optional<records::RecordingStatus> recording;
        std::optional<std::vector<std::string>> captureLimitations;
        bool readOnly = false;
        bool contextBusy = false;
        std::string resume;
        std::string duration;
        bool operator==(const Inputs&) const = default;
    };

    void refresh();
    void rebuild();
    QWidget* buildBody(QWidget* parent);
    QWidget* header(QWidget* parent);
    QWidget* actions(QWidget* parent);
    QWidget* evidenceSection(QWidget* parent);
    QWidget* verdict(QWidget* parent);
    QWidget* reasonLine(QWidget* parent);
    QWidget* limitationChips(QWidget* parent);
    QWidget* evidence(bool withEvent, QWidget* parent);
    QWidget* technical(QWidget* parent);
    // The four groups of the technical section (EventInspectorGroups.cpp).
    InspectorGroup* contextGroup(QWidget* parent);
    InspectorGroup* timeGroup(QWidget* parent);
    InspectorGroup* measurementGroup(QWidget* parent);
    InspectorGroup* statusGroup(QWidget* parent);
    void trackQualityRows(const records::Track& track, QVBoxLayout* into, QWidget* parent);

    app::AppModel& model_;
    EventInspectorParts parts_;
    bool showRelabel_ = false;
    bool reasonExpanded_ = false;
    bool evidenceOpen_ = false;
    Inputs inputs_;
    bool built_ = false;
    std::size_t rebuilds_ = 0;

    QScrollArea* scroll_;
    QWidget* shown_ = nullptr;
    QPointer<RelabelSheet> sheet_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::events
