#pragma once
// The routed places of the main window. `ContentRouter` fills the centre with the screen of the
// current route, `InspectorRouter` the inspector column with the route's inspector; both build their
// screen anew (through the screen registry) each time its route becomes current, and delete the one
// they leave. An open review takes both places whatever the chosen section; the observe and events
// routes share one inspector, which therefore survives a move between them.

#include "app-model/ModelView.h"
#include "shell/ScreenRegistry.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::shell {

class WindowPlace;

// One place that holds the screen of the current route.
class RoutedPlace : public QWidget {
    Q_OBJECT

public:
    // The widget shown now.
    QWidget* screen() const { return screen_; }

protected:
    struct Key {
        int kind = -1;
        std::string eventID;
        bool operator==(const Key&) const = default;
    };

    RoutedPlace(app::ModelView model, const ScreenRegistry& registry, WindowPlace& windows, QWidget* window,
                QWidget* parent);
    // Puts a new screen in place for `key`, unless that key is already shown.
    void show(const Key& key, const std::function<QWidget*(const ScreenContext&)>& make);
    ScreenContext context(const std::string& eventID);

    const app::ModelView model_;
    const ScreenRegistry& registry_;
    WindowPlace& windows_;
    QPointer<QWidget> window_;
    std::optional<Key> shown_;
    QPointer<QWidget> screen_;
    platform::ObservationTracker* tracker_ = nullptr;
};

class ContentRouter : public RoutedPlace {
    Q_OBJECT

public:
    ContentRouter(app::ModelView model, const ScreenRegistry& registry, WindowPlace& windows, QWidget* window,
                  QWidget* parent = nullptr);

    Route route() const { return route_; }

private:
    void refresh();
    Route route_ = Route::observe;
};

class InspectorRouter : public RoutedPlace {
    Q_OBJECT

public:
    static constexpr int columnWidth = 316;

    InspectorRouter(app::ModelView model, const ScreenRegistry& registry, WindowPlace& windows,
                    QWidget* window, QWidget* parent = nullptr);

    InspectorKind kind() const { return kind_; }

private:
    void refresh();
    InspectorKind kind_ = InspectorKind::event;
};

} // namespace orvane::shell
