#pragma once
// The station inspector's detail of the selected validation run: its identity, state and file, its
// metrics, output paths, error and message, and "Atualizar", which reads the run again.

#include "app-model/ModelView.h"
#include "records/RawObject.h"

#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::station {

class RunDetail : public QWidget {
    Q_OBJECT
public:
    explicit RunDetail(app::ModelView model, QWidget* parent = nullptr);

private:
    void refresh();

    const app::ModelView model_;
    QVBoxLayout* stack_;
    std::optional<std::optional<records::RawObject>> shown_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::station
