#pragma once
// The scene tab's scene mask panel: the regions stored in the current scene of the selected source,
// each switched on or off or deleted at once, the re-read of the scene, and the button that opens the
// region editor over the live picture when the scene is the one the engine captures with.

#include "records/Scene.h"

#include <QWidget>
#include <optional>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace orvane::app {
struct BusyState;
struct LinkState;
struct NavigationState;
class RegionEditingOperations;
class StationOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class Chip;
class PaintedText;
} // namespace orvane::widgets

namespace orvane::station {

class RegionsPanel : public QWidget {
    Q_OBJECT
public:
    // The link's access, the selected scene and its regions, the station's and the region editor's
    // operations, and the busy keys that tell a region save under way.
    struct Parts {
        const app::LinkState& link;
        const app::NavigationState& navigation;
        const app::StationState& station;
        app::StationOperations& stationOps;
        app::RegionEditingOperations& regionEditorOps;
        const app::BusyState& busyKeys;
    };

    explicit RegionsPanel(Parts model, QWidget* parent = nullptr);

    QPushButton* editButton() const { return edit_; }

private:
    void refresh();

    struct Shown {
        std::optional<records::Scene> scene;
        bool busy = false;
        bool operator==(const Shown&) const = default;
    };

    const Parts model_;
    widgets::Chip* version_;
    QPushButton* refresh_;
    QPushButton* edit_;
    widgets::PaintedText* bodyText_;
    QWidget* bodyTextBox_;
    QWidget* rowsBox_;
    QVBoxLayout* rows_;
    std::optional<Shown> shown_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::station
