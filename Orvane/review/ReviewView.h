#pragma once
// The centre column of the review of one event: the header (back to the events, title, followed
// track, source and qualification chips, reload), the clip area (the clip player, or the focused
// still with the reason no clip plays, above the evidence gallery), the analysis panel and the
// revision history, in a vertical scroll.
//
// The screen keeps no engine data: its refresh reads the model and hands plain values to its
// panels. Its own work is asking the model to prepare the clip player and the replay data when it
// comes into view and whenever the event's clip state changes.

#include "review/ReviewTexts.h"
#include "widgets/AccessibleView.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace orvane::app {
class CatalogOperations;
struct CatalogState;
class LinkOperations;
struct LinkState;
class NavigationOperations;
class ReviewOperations;
struct ReviewState;
struct SettingsState;
class StationOperations;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class PaintedText;
} // namespace orvane::widgets
namespace orvane::events {
class EventEvidenceGallery;
class EventStillFocusView;
} // namespace orvane::events

namespace orvane::review {

class AnalysisPanel;
class RevisionHistory;

// A pane named after the event it reviews ("Revisar <evento>"), so that a screen reader says the
// event as the focus comes into the review, before its first control.
class ReviewView : public QWidget, public widgets::AccessibleView {
    Q_OBJECT
public:
    // The link, the event with its tracks, reviews and analysis, the clip player and the review's
    // operations, the source the header names, the analysis provider, and the navigation that closes
    // the review.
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
    };

    // Makes the clip player area of an event.
    using PlayerFactory = std::function<QWidget*(const std::string& eventID, QWidget* parent)>;

    ReviewView(Parts model, std::string eventID, PlayerFactory player, QWidget* parent = nullptr);

    const std::string& eventID() const { return eventID_; }
    // The player area while it is shown, else null.
    QWidget* player() const { return player_; }
    events::EventStillFocusView* still() const { return still_; }
    AnalysisPanel* analysis() const { return analysis_; }
    RevisionHistory* history() const { return history_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Pane; }
    QString accessibleText() const override { return paneName_; }

private:
    void refresh();
    void refreshHeader(const std::optional<records::Event>& event);
    void refreshClipArea(const records::Event& event);
    void prepareClip();

    const Parts model_;
    const std::string eventID_;
    PlayerFactory makePlayer_;

    widgets::PaintedText* title_;
    widgets::PaintedText* trackLine_;
    QHBoxLayout* chips_;
    std::vector<ReviewChip> shownChips_;
    QPushButton* reload_;
    QWidget* clipArea_;
    QVBoxLayout* clipLayout_;
    QWidget* playerPanel_ = nullptr;
    QWidget* player_ = nullptr;
    events::EventStillFocusView* still_ = nullptr;
    events::EventEvidenceGallery* gallery_ = nullptr;
    AnalysisPanel* analysis_;
    RevisionHistory* history_;
    platform::ObservationTracker* tracker_;

    QString paneName_;
    bool clipStateSeen_ = false;
    std::optional<std::string> clipState_;
};

} // namespace orvane::review
