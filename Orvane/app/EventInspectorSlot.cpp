#include "app/EventInspectorSlot.h"

#include "app-model/NavigationState.h"
#include "app-model/PictureState.h"
#include "events/EventInspector.h"
#include "events/EventThumbnail.h"
#include "events/LiveObjectProfile.h"
#include "observe/ObserveOverviewInspector.h"
#include "platform/ObservationTracker.h"
#include "review/SavedObjectProfileView.h"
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
    const bool observing = model_.navigation.section.get() == app::Section::observe;
    const bool overview = observing &&
                          model_.navigation.selection.get().kind() == app::Selection::Kind::none &&
                          !model_.pictureOps.liveProfileTrackID();
    const Shown shown = overview ? Shown::overview : Shown::eventInspector;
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
    } else {
        events::EventInspectorParts parts;
        const app::ModelView m = model_;
        parts.liveProfile = [m](QWidget* parent) {
            return new events::LiveObjectProfileView(
                {m.link, m.navigation, m.catalogOps, m.picture, m.pictureOps}, parent);
        };
        parts.thumbnail = [m](const records::Event& event, QWidget* parent) {
            auto* view = new events::EventThumbnailView({m.link, m.linkOps}, parent);
            view->setEvent(event);
            return view;
        };
        parts.savedProfile = [m](const std::string& eventID, QWidget* parent) {
            return new review::SavedObjectProfileView(
                {m.link, m.linkOps, m.catalog, m.catalogOps, m.stationOps, m.review}, eventID, parent);
        };
        current_ = new events::EventInspector(
            {model_.link, model_.linkOps, model_.navigation, model_.navigationOps, model_.catalog,
             model_.catalogOps, model_.pictureOps, model_.review, model_.reviewOps, model_.busyKeys},
            std::move(parts), this);
    }
    layout()->addWidget(current_);
}

} // namespace orvane::composition
