#pragma once
// The observe route's centre until the whole observe screen takes its place: the live picture,
// fed from the application model, whose clicks select live tracks.

#include <QWidget>

namespace orvane::app {
class AppModel;
}
namespace orvane::observe {
class PreviewView;
}
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::composition {

class LiveSkyScreen : public QWidget {
    Q_OBJECT

public:
    explicit LiveSkyScreen(app::AppModel& model, QWidget* parent = nullptr);

    observe::PreviewView* picture() const { return picture_; }

private:
    void refresh();

    app::AppModel& model_;
    observe::PreviewView* picture_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::composition
