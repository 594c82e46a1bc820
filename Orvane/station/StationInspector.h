#pragma once
// The station section's inspector column. It follows the station tab: the detail of the selected
// source (its rows, the label and option form, activation, stop and removal), the scenes of the
// selected source, or the selected validation run. On a read-only processor its content is inert
// while the column still scrolls.

#include "app-model/AppModelTypes.h"

#include <QWidget>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace orvane::app {
class LinkOperations;
struct LinkState;
struct NavigationState;
class PictureOperations;
class StationOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::station {

class StationDialogs;

class StationInspector : public QWidget {
    Q_OBJECT
public:
    // What its details take: the link, the selected item, the station and the live picture's
    // operations.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::NavigationState& navigation;
        const app::StationState& station;
        app::StationOperations& stationOps;
        app::PictureOperations& pictureOps;
    };

    StationInspector(Parts model, std::shared_ptr<StationDialogs> dialogs = nullptr,
                     QWidget* parent = nullptr);

    QWidget* detail() const { return detail_; }

private:
    void refresh();

    const Parts model_;
    std::shared_ptr<StationDialogs> dialogs_;
    QScrollArea* scroll_;
    QVBoxLayout* stack_;
    QWidget* detail_ = nullptr;
    std::optional<app::StationTab> shownTab_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::station
