#include "shell/ContentRouter.h"

#include "app-model/NavigationState.h"
#include "platform/ObservationTracker.h"
#include "shell/SectionInfo.h"
#include "widgets/AccessibleView.h"
#include "widgets/FocusHandoff.h"

#include <QApplication>
#include <QLayout>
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

bool RoutedPlace::holds(const QWidget* focus) const {
    return screen_ && focus != nullptr && (focus == screen_ || screen_->isAncestorOf(focus));
}

bool RoutedPlace::changing() const {
    return !screen_ || !(shown_ == wanted());
}

bool RoutedPlace::takesFocusFrom(const QWidget* focus) const {
    // Nowhere: the window is the operator's, yet nothing in it has the focus.
    if (focus == nullptr) {
        return window_ && window_->isActiveWindow();
    }
    return holds(focus);
}

void RoutedPlace::show(const Key& key, const std::function<QWidget*(const ScreenContext&)>& make) {
    if (shown_ == key && screen_) {
        return;
    }
    QWidget* left = screen_;
    // While another of the application's windows is active (the settings), this window's own focus:
    // where the keys go once the operator comes back (left to Qt, to its first stop, the header).
    QWidget* focus = widgets::FocusHandoff::focusIn(window_);
    const bool takesFocus = left != nullptr && takesFocusFrom(focus);
    if (left != nullptr) {
        layout()->removeWidget(left);
    }
    shown_ = key;
    QWidget* next = make(context(key.eventID));
    prepare(next, key);
    next->setParent(this);
    layout()->addWidget(next);
    next->show();
    screen_ = next;
    if (takesFocus) {
        // Laid out now, so that its controls stand in their reading order.
        layout()->activate();
        if (QWidget* stop = widgets::FocusHandoff::firstIn(next)) {
            stop->setFocus(Qt::OtherFocusReason);
        }
    }
    // The screen we leave may be the one whose action changed the route (and may still be on the
    // call stack inside a nested event loop): hide it now, delete it once control returns.
    if (left != nullptr) {
        left->hide();
        left->deleteLater();
    }
}

ContentRouter::ContentRouter(app::ModelView model, const ScreenRegistry& registry, WindowPlace& windows,
                             QWidget* window, QWidget* parent)
    : RoutedPlace(model, registry, windows, window, parent) {
    setObjectName("contentRouter");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

RoutedPlace::Key ContentRouter::wanted() const {
    const Route route = ScreenRegistry::currentRoute(model_.navigation);
    const std::string eventID =
        route == Route::review ? model_.navigation.reviewEventID.get().value_or("") : "";
    return Key{static_cast<int>(route), eventID};
}

void ContentRouter::refreshNow() {
    tracker_->refreshNow();
}

bool ContentRouter::takesFocusFrom(const QWidget* focus) const {
    return RoutedPlace::takesFocusFrom(focus) ||
           (companion_ && companion_->holds(focus) && companion_->changing());
}

QString ContentRouter::paneName(Route route) {
    switch (route) {
    case Route::observe:
        return SectionInfo::title(app::Section::observe);
    case Route::events:
        return SectionInfo::title(app::Section::events);
    case Route::memory:
        return SectionInfo::title(app::Section::memory);
    case Route::station:
        return SectionInfo::title(app::Section::station);
    case Route::review:
        break;
    }
    return {};
}

void ContentRouter::prepare(QWidget* screen, const Key& key) {
    if (const QString name = paneName(static_cast<Route>(key.kind)); !name.isEmpty()) {
        widgets::AccessibleView::readAsPane(screen, name);
    }
}

bool ContentRouter::enter() {
    const QWidget* before = screen();
    refreshNow();
    QWidget* shown = screen();
    if (shown == nullptr) {
        return false;
    }
    // A new screen that took the focus from the one it replaced has it where it comes in.
    if (holds(QApplication::focusWidget())) {
        return shown != before;
    }
    // Laid out now, so that its controls stand in their reading order.
    layout()->activate();
    if (QLayout* inside = shown->layout()) {
        inside->activate();
    }
    QWidget* stop = widgets::FocusHandoff::firstIn(shown);
    if (stop == nullptr) {
        return false;
    }
    stop->setFocus(Qt::ShortcutFocusReason);
    return true;
}

void ContentRouter::refresh() {
    const Key key = wanted();
    route_ = static_cast<Route>(key.kind);
    show(key, [this](const ScreenContext& context) { return registry_.makeCentre(route_, context); });
}

InspectorRouter::InspectorRouter(app::ModelView model, const ScreenRegistry& registry, WindowPlace& windows,
                                 QWidget* window, QWidget* parent)
    : RoutedPlace(model, registry, windows, window, parent) {
    setObjectName("inspectorRouter");
    setFixedWidth(columnWidth);
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

RoutedPlace::Key InspectorRouter::wanted() const {
    const Route route = ScreenRegistry::currentRoute(model_.navigation);
    const std::string eventID =
        route == Route::review ? model_.navigation.reviewEventID.get().value_or("") : "";
    return Key{static_cast<int>(ScreenRegistry::inspectorFor(route)), eventID};
}

void InspectorRouter::refresh() {
    // The centre first: when both change, it takes the focus from the inspector left behind.
    if (lead_) {
        lead_->refreshNow();
    }
    const Key key = wanted();
    kind_ = static_cast<InspectorKind>(key.kind);
    show(key, [this](const ScreenContext& context) { return registry_.makeInspector(kind_, context); });
}

} // namespace orvane::shell
