#include "shell/ContentRouter.h"

#include "app-model/NavigationState.h"
#include "platform/ObservationTracker.h"

#include <QVBoxLayout>

namespace orvane::shell {

RoutedPlace::RoutedPlace(app::ModelView model, const ScreenRegistry& registry, WindowPlace& windows,
                         QWidget* window, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , registry_(registry)
    , windows_(windows)
    , window_(window) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

ScreenContext RoutedPlace::context(const std::string& eventID) {
    return ScreenContext{model_, windows_, window_.data(), this, eventID};
}

void RoutedPlace::show(const Key& key, const std::function<QWidget*(const ScreenContext&)>& make) {
    if (shown_ == key && screen_) {
        return;
    }
    // The screen we leave may be the one whose action changed the route (and may still be on the
    // call stack inside a nested event loop): hide it now, delete it once control returns.
    if (screen_) {
        screen_->hide();
        layout()->removeWidget(screen_);
        screen_->deleteLater();
    }
    shown_ = key;
    QWidget* next = make(context(key.eventID));
    next->setParent(this);
    layout()->addWidget(next);
    next->show();
    screen_ = next;
}

ContentRouter::ContentRouter(app::ModelView model, const ScreenRegistry& registry, WindowPlace& windows,
                             QWidget* window, QWidget* parent)
    : RoutedPlace(model, registry, windows, window, parent) {
    setObjectName("contentRouter");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void ContentRouter::refresh() {
    route_ = ScreenRegistry::currentRoute(model_);
    const std::string eventID =
        route_ == Route::review ? model_.navigation.reviewEventID.get().value_or("") : "";
    show(Key{static_cast<int>(route_), eventID},
         [this](const ScreenContext& context) { return registry_.makeCentre(route_, context); });
}

InspectorRouter::InspectorRouter(app::ModelView model, const ScreenRegistry& registry, WindowPlace& windows,
                                 QWidget* window, QWidget* parent)
    : RoutedPlace(model, registry, windows, window, parent) {
    setObjectName("inspectorRouter");
    setFixedWidth(columnWidth);
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void InspectorRouter::refresh() {
    const Route route = ScreenRegistry::currentRoute(model_);
    kind_ = ScreenRegistry::inspectorFor(route);
    const std::string eventID =
        route == Route::review ? model_.navigation.reviewEventID.get().value_or("") : "";
    show(Key{static_cast<int>(kind_), eventID},
         [this](const ScreenContext& context) { return registry_.makeInspector(kind_, context); });
}

} // namespace orvane::shell
