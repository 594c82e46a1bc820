#pragma once
// The inspector column of the observe and events sections, one instance for both: in the observe
// section, with nothing selected and no live object followed, the overview inspector (built afresh
// each time it is shown, so it starts on its events page); otherwise the event inspector, with the
// live object's profile and the events' thumbnails, kept while the selection changes.

#include "app-model/ModelView.h"

#include <QWidget>
#include <string>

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

    const app::ModelView model_;
    shell::WindowPlace* windows_;
    QWidget* window_;
    enum class Shown { overview, eventInspector };
    Shown shown_ = Shown::eventInspector;
    std::string lastEventID_; // the event selected last: its row takes the focus back
    QWidget* current_ = nullptr;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::composition
