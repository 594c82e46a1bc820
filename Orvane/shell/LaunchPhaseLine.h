#pragma once
// The status of starting the engine on this computer: a phase mark (a spinner while the launch runs,
// a green dot once the engine answers, an orange triangle after a failure, an info symbol when idle)
// beside the model's launch message in the phase's colour, at most five lines, selectable. Nothing at
// all while the model has no launch message.

#include "app-model/AppModelTypes.h"

#include <QColor>
#include <QWidget>

namespace orvane::app {
class LaunchOperations;
struct LaunchState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::widgets {
class ActivitySpinner;
class PaintedText;
class SelectableText;
class StatusDot;
} // namespace orvane::widgets

namespace orvane::shell {

// The help of a button that starts the engine on this computer, by the road of the edition: the
// engine that comes with the application, or the project folder's script.
QString launchButtonHelp(bool bundledEngine);

class LaunchPhaseLine : public QWidget {
    Q_OBJECT

public:
    // The local engine's launch it shows, and the launch operations that give its message.
    struct Parts {
        const app::LaunchState& launch;
        app::LaunchOperations& launchOps;
    };

    explicit LaunchPhaseLine(Parts model, QWidget* parent = nullptr);

    // The colour of the message in `phase`; an idle launch that waits for the project folder is
    // orange.
    static QColor color(const app::LaunchPhase& phase, bool needsRepoRoot);

private:
    void refresh();

    const Parts model_;
    widgets::ActivitySpinner* spinner_;
    widgets::StatusDot* dot_;
    widgets::PaintedText* symbol_;
    widgets::SelectableText* message_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::shell
