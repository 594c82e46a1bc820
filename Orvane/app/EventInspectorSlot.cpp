#include "app/EventInspectorSlot.h"

#include "app-model/AppModel.h"
#include "events/EventInspector.h"
#include "events/LiveObjectProfile.h"
#include "observe/ObserveOverviewInspector.h"
#include "platform/ObservationTracker.h"
#include "shell/ScreenRegistry.h"

#include <QVBoxLayout>

namespace orvane::composition {

EventInspectorSlot::EventInspectorSlot(const shell::ScreenContext& context)
    : QWidget(context.parent)
    , model_(context.model)
    , windows_(&context.windows)
    , window_(context.window) {
    setObjectName("eventInspectorSlot");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void EventInspectorSlot::refresh() {
    const bool observing = model_.section.get() == app::Section::observe;
    Shown shown = Shown::eventInspector;
    if (observing && model_.selection.get().kind() == app::Selection::Kind::none) {
        shown = model_.liveProfileTrackID() ? Shown::liveProfile : Shown::overview;
    }
    if (current_ && shown == shown_) {
        return;
    }
    shown_ = shown;
    if (current_) {
        current_->deleteLater();
    }
    if (shown == Shown::overview) {
        current_ = new observe::ObserveOverviewInspector(
            model_, observe::ObserveOverviewInspector::Page::events, this);
    } else if (shown == Shown::liveProfile) {
        current_ = new events::LiveObjectProfileView(model_, this);
    } else {
        current_ = new events::EventInspector(model_, {}, this);
    }
    layout()->addWidget(current_);
}

} // namespace orvane::composition
