#pragma once
// The station inspector's detail of the selected validation run: its identity, state and file, its
// metrics, output paths, error and message, and "Atualizar", which reads the run again.

#include "records/RawObject.h"

#include <QWidget>
#include <optional>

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

class RunDetail : public QWidget {
    Q_OBJECT
public:
    // The selected run's scene and source, and the station's operations its buttons call.
    struct Parts {
        const app::NavigationState& navigation;
        const app::StationState& station;
        app::StationOperations& stationOps;
    };

    explicit RunDetail(Parts model, QWidget* parent = nullptr);

private:
    void refresh();

    const Parts model_;
    QVBoxLayout* stack_;
    std::optional<std::optional<records::RawObject>> shown_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::station
