#pragma once
// The status of starting the engine on this computer: a phase mark (a spinner while the launch runs,
// a green dot once the engine answers, an orange triangle after a failure, an info symbol when idle)
// beside the model's launch message in the phase's colour, at most five lines, selectable. Nothing at
// all while the model has no launch message.

#include "app-model/AppModelTypes.h"

#include <QColor>
#include <QWidget>

namespace orvane::app {
class AppModel;
}
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::shell {

class ActivitySpinner;
class PaintedText;
class SelectableText;
class StatusDot;

class LaunchPhaseLine : public QWidget {
    Q_OBJECT

public:
    explicit LaunchPhaseLine(app::AppModel& model, QWidget* parent = nullptr);

    // The colour of the message in `phase`; an idle launch that waits for the project folder is
    // orange.
    static QColor color(const app::LaunchPhase& phase, bool needsRepoRoot);

private:
    void refresh();

    app::AppModel& model_;
    ActivitySpinner* spinner_;
    StatusDot* dot_;
    PaintedText* symbol_;
    SelectableText* message_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::shell
