#pragma once
// The station's validation tab: the number of runs with the two run options, the button that picks a
// reference video and starts a run, the reload button, and the table of runs (or an empty hint).
// Selecting a row selects the run the inspector shows. The list is read each time the tab is shown.

#include "records/RawObject.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace orvane::app {
class LinkOperations;
struct LinkState;
class NavigationOperations;
struct NavigationState;
class StationOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class EmptyHint;
class PaintedText;
class StatusDot;
} // namespace orvane::widgets

namespace orvane::station {

class StationDialogs;

class ValidationTab : public QWidget {
    Q_OBJECT
public:
    // The link, the selection and its navigation, and the station's validation and operations.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::NavigationState& navigation;
        app::NavigationOperations& navigationOps;
        const app::StationState& station;
        app::StationOperations& stationOps;
    };

    ValidationTab(Parts model, std::shared_ptr<StationDialogs> dialogs, QWidget* parent = nullptr);

    // Asks for a reference video and starts a run with it.
    void addVideo();

    QTableWidget* table() const { return table_; }

private:
    void refresh();
    void fillTable(const std::vector<records::RawObject>& runs);

    const Parts model_;
    std::shared_ptr<StationDialogs> dialogs_;
    widgets::StatusDot* dot_;
    widgets::PaintedText* count_;
    QCheckBox* fast_;
    QCheckBox* annotate_;
    QPushButton* add_;
    QPushButton* reload_;
    widgets::EmptyHint* hint_;
    QWidget* empty_;
    QTableWidget* table_;
    std::optional<std::vector<records::RawObject>> shown_;
    bool filling_ = false;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::station
