#pragma once
// The station inspector's scene detail: one read-only card per scene of the selected source, the
// current one marked "Atual", with the state of its direction calibration and of its scene mask.

#include "records/Scene.h"

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace orvane::app {
struct NavigationState;
class StationOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::station {

class SceneDetail : public QWidget {
    Q_OBJECT
public:
    // The selected scene, and the station's operations its buttons call.
    struct Parts {
        const app::NavigationState& navigation;
        const app::StationState& station;
        app::StationOperations& stationOps;
    };

    explicit SceneDetail(Parts model, QWidget* parent = nullptr);

private:
    void refresh();

    struct Card {
        records::Scene scene;
        std::optional<records::Scene> fresh;
        bool current = false;
        bool operator==(const Card&) const = default;
    };

    const Parts model_;
    QWidget* none_;
    QVBoxLayout* cards_;
    std::optional<std::vector<Card>> shown_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::station
