#pragma once
// The station section's centre screen: the header (title, the selected source, the build line with
// the update window's button, and the tab switch) over the chosen tab: the source list, the scene
// of the selected source or the validation runs. The chosen tab is the model's, so the inspector
// follows it; a tab is built anew each time it is shown, so its typed texts start over.

#include "app-model/AppModelTypes.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QPushButton;
class QVBoxLayout;

namespace orvane::app {
class BusyOperations;
struct BusyState;
class LinkOperations;
struct LinkState;
class NavigationOperations;
struct NavigationState;
struct PictureState;
class RegionEditingOperations;
class StationOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class PaintedText;
class SegmentedPicker;
} // namespace orvane::widgets

namespace orvane::station {

class StationDialogs;

class StationView : public QWidget {
    Q_OBJECT
public:
    // The navigation between its tabs, and what the tabs take.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::NavigationState& navigation;
        app::NavigationOperations& navigationOps;
        const app::StationState& station;
        app::StationOperations& stationOps;
        const app::PictureState& picture;
        app::RegionEditingOperations& regionEditorOps;
        const app::BusyState& busyKeys;
        app::BusyOperations& busyOps;
    };

    // `openUpdates` opens the "updates" window; `dialogs` asks the tabs' questions (the widget
    // dialogs over this screen's window when none is given).
    StationView(Parts model, std::function<void()> openUpdates,
                std::shared_ptr<StationDialogs> dialogs = nullptr, QWidget* parent = nullptr);

    QWidget* currentTab() const { return tab_; }
    QPushButton* tabButton(app::StationTab tab) const;

private:
    void refresh();
    void showTab(app::StationTab tab);

    const Parts model_;
    std::function<void()> openUpdates_;
    std::shared_ptr<StationDialogs> dialogs_;
    widgets::PaintedText* subtitle_;
    widgets::PaintedText* version_;
    QAction* copyCommit_;
    widgets::SegmentedPicker* tabs_;
    QVBoxLayout* content_;
    QWidget* tab_ = nullptr;
    std::optional<app::StationTab> shownTab_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::station
