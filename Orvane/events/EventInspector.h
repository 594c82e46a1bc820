#pragma once
// The inspector of the observe and events sections: what the selection names (a recorded event, or
// a live track together with the event that holds it), from top to bottom: a header line with state
// chips, the object-profile card, the actions (open the event, classify it), the collapsible
// "Evidências do evento" (thumbnail, verdict card with the summary sentence and the limitations,
// evidence tiles) and the "Diagnóstico técnico" with its four collapsible groups.
//
// It reads the model and changes state only by opening the review, presenting the relabel sheet,
// asking for the event's context and opening or closing its groups. Without an event or track it
// shows a hint.
//
// The inspector holds still while the model changes under it: each part is built from the values it
// shows (its key), and a refresh rebuilds only a part whose key changed, in its place; the tiles are
// updated in place. So the scroll position, the open groups and the object-profile card (its zoom,
// its open measurements, its picture) stay as they were while stream messages arrive, and the
// thumbnail and the profile card are made again only for another event (or, for the thumbnail,
// another keyframe or clip state).

#include "events/RelabelSheet.h"
#include "records/EngineState.h"
#include "records/Event.h"
#include "records/Track.h"
#include "widgets/AccessibleView.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace orvane::app {
struct BusyState;
class CatalogOperations;
struct CatalogState;
class LinkOperations;
struct LinkState;
class NavigationOperations;
struct NavigationState;
class PictureOperations;
class ReviewOperations;
struct ReviewState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class StatTile;
} // namespace orvane::widgets

namespace orvane::events {

class InspectorGroup;

// Views of other screens that the inspector places when they are given; whoever gives them hands
// them the parts of the model they take.
struct EventInspectorParts {
    // The object profile of the live selected track (observe section).
    std::function<QWidget*(QWidget* parent)> liveProfile;
    // The saved object profile of an event (other sections).
    std::function<QWidget*(const std::string& eventID, QWidget* parent)> savedProfile;
    // The keyframe thumbnail of an event; a still of its thumbnail keyframe when none is given.
    std::function<QWidget*(const records::Event&, QWidget* parent)> thumbnail;
};

// A pane named after what it shows (the event's name, the live object's label), so that a screen
// reader names it as the focus comes in.
class EventInspector : public QWidget, public widgets::AccessibleView {
    Q_OBJECT
public:
    // The link, the selection and its navigation, the catalogue, the live picture's profile track, the
    // review and its operations, the busy keys, and what its texts, groups and relabel sheet take.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::NavigationState& navigation;
        app::NavigationOperations& navigationOps;
        const app::CatalogState& catalog;
        app::CatalogOperations& catalogOps;
        app::PictureOperations& pictureOps;
        const app::ReviewState& review;
        app::ReviewOperations& reviewOps;
        const app::BusyState& busyKeys;
    };

    explicit EventInspector(Parts model, EventInspectorParts parts = {}, QWidget* parent = nullptr);
    ~EventInspector() override;

    bool showRelabel() const { return showRelabel_; }
    bool reasonExpanded() const { return reasonExpanded_; }
    bool evidenceOpen() const { return evidenceOpen_; }
    RelabelSheet* relabelSheet() const { return sheet_; }
    // Presents the relabel sheet for the shown event (nothing without one).
    void presentRelabel();

    // How many parts were built so far (tests).
    std::size_t rebuildCount() const { return rebuilds_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Pane; }
    QString accessibleText() const override { return title_; }

private:
    class Slot;

    // The key of each part: everything that part shows.
    struct HeaderKey {
        std::string title;
        bool event = false;
        bool manual = false;
        bool transient = false;
        bool active = false;
        bool operator==(const HeaderKey&) const = default;
    };
    struct ProfileKey {
        bool observe = false;
        std::optional<std::string> eventID;
        bool operator==(const ProfileKey&) const = default;
    };
    struct ActionsKey {
        std::optional<std::string> eventID;
        bool reviewed = false;
        bool operator==(const ActionsKey&) const = default;
    };
    struct ThumbnailKey {
        std::optional<std::string> eventID;
        std::optional<std::vector<records::Keyframe>> keyframes;
        std::string reloadKey;
        bool operator==(const ThumbnailKey&) const = default;
    };
    struct VerdictKey {
        bool primary = true;
        std::optional<std::string> reviewClassification;
        bool reviewed = false;
        std::int64_t revision = 0;
        std::string title;
        std::string engineText;
        bool hasHypothesis = false;
        std::optional<std::string> strength;
        std::string resume;
        std::optional<std::string> notExcluded;
        std::optional<std::string> patterns;
        std::vector<std::string> limitations;
        bool operator==(const VerdictKey&) const = default;
    };
    struct Tile {
        QString label;
        QString value;
        std::optional<QColor> dot;
        std::optional<QString> help;
    };
    struct ContextKey {
        std::optional<std::string> eventID;
        std::optional<records::EventContext> context;
        bool readOnly = false;
        bool busy = false;
        bool operator==(const ContextKey&) const = default;
    };
    struct TimeKey {
        std::optional<records::TimeRef> start;
        std::optional<records::TimeRef> end;
        bool running = false; // an active event, or a track
        std::string duration;
        bool operator==(const TimeKey&) const = default;
    };
    struct MeasurementKey {
        std::string observation;
        std::optional<records::Qualification> qualification;
        std::optional<std::int64_t> regionsVersion;
        bool track = false;
        std::optional<double> observedRatio;
        std::optional<std::int64_t> evaluated;
        bool truncated = false;
        std::vector<std::string> trackIDs;
        bool operator==(const MeasurementKey&) const = default;
    };
    struct ClipKey {
        bool event = false;
        std::optional<records::ClipInfo> clip;
        std::optional<std::string> recordingState;
        std::optional<std::string> recordingMessage;
        bool operator==(const ClipKey&) const = default;
    };
    // What one part shows now and the slot it is shown in.
    template <typename Key>
    struct Part {
        Slot* slot = nullptr;
        std::optional<Key> shown;
    };

    void build();
    void refresh();
    // Rebuilds the part in its slot when `key` differs from what it shows.
    template <typename Key, typename Build>
    void update(Part<Key>& part, Key key, Build build);
    void updateTiles(const std::array<Tile, 6>& tiles);

    QWidget* header(const HeaderKey& key, QWidget* parent);
    QWidget* profile(const ProfileKey& key, QWidget* parent);
    QWidget* actions(const ActionsKey& key, QWidget* parent);
    QWidget* thumbnail(const records::Event& event, QWidget* parent);
    QWidget* verdict(const VerdictKey& key, QWidget* parent);
    QWidget* reasonLine(const VerdictKey& key, QWidget* parent);
    QWidget* limitationChips(const VerdictKey& key, QWidget* parent);
    // The four groups of the technical section (EventInspectorGroups.cpp).
    InspectorGroup* contextGroup(const ContextKey& key, QWidget* parent);
    InspectorGroup* timeGroup(const TimeKey& key, QWidget* parent);
    InspectorGroup* measurementGroup(const MeasurementKey& key, QWidget* parent);
    InspectorGroup* statusGroup(const ClipKey& key, QWidget* parent);
    void trackQualityRows(const MeasurementKey& key, QVBoxLayout* into, QWidget* parent);

    const Parts model_;
    EventInspectorParts parts_;
    bool showRelabel_ = false;
    bool reasonExpanded_ = false;
    bool evidenceOpen_ = false;
    std::size_t rebuilds_ = 0;
    QString title_; // the header's
    // The event shown now (for the actions and the relabel sheet).
    std::optional<std::string> eventID_;

    QScrollArea* scroll_ = nullptr;
    QWidget* hint_ = nullptr;
    QWidget* body_ = nullptr;
    QToolButton* evidenceToggle_ = nullptr;
    QWidget* evidenceContent_ = nullptr;
    std::array<widgets::StatTile*, 6> tiles_{};
    Part<HeaderKey> header_;
    Part<ProfileKey> profile_;
    Part<ActionsKey> actions_;
    Part<ThumbnailKey> thumbnail_;
    Part<VerdictKey> verdict_;
    Part<ContextKey> context_;
    Part<TimeKey> time_;
    Part<MeasurementKey> measurement_;
    Part<ClipKey> clip_;
    QPointer<RelabelSheet> sheet_;
    platform::ObservationTracker* tracker_ = nullptr;
};

} // namespace orvane::events
