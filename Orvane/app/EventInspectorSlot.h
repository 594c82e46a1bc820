#pragma once
// The inspector column of the observe and events sections until the event inspector exists: in the
// observe section, with nothing selected and no live object followed, the overview inspector (built
// afresh each time it is shown, so it starts on its events page), else the live object's profile;
// otherwise the shell's hint that the inspector has nothing to show here.

#include <QWidget>

namespace orvane::app {
class AppModel;
}
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::shell {
struct ScreenContext;
class WindowPlace;
} // namespace orvane::shell

namespace orvane::composition {

class EventInspectorSlot : public QWidget {
    Q_OBJECT
public:
    explicit EventInspectorSlot(const shell::ScreenContext& context);

    QWidget* current() const { return current_; }

private:
    void refresh();

    app::AppModel& model_;
    shell::WindowPlace* windows_;
    QWidget* window_;
    enum class Shown { overview, liveProfile, hint };
    Shown shown_ = Shown::hint;
    QWidget* current_ = nullptr;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::composition
