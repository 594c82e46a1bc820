#pragma once
// The routed places of the main window. `ContentRouter` fills the centre with the screen of the
// current route, `InspectorRouter` the inspector column with the route's inspector; both build their
// screen anew (through the screen registry) each time its route becomes current, and delete the one
// they leave. An open review takes both places whatever the chosen section; the observe and events
// routes share one inspector, which therefore survives a move between them.
//
// A section's screen is read as a pane named after the section, which a screen reader says as the
// focus comes into it (a section chosen by its shortcut).
//
// A screen that replaces the one holding the keyboard focus takes the focus on its first control:
// left alone, Qt would hand it to the next Tab stop of the window, in the header. When both places
// change at once (an inspector's "Ver evento" opens a review), the centre screen takes it.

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
    // Whether the screen shown now holds `focus`.
    bool holds(const QWidget* focus) const;
    // Whether the route now asks this place for another screen than the one it shows.
    bool changing() const;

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
    // Whether the screen that replaces the current one takes `focus` (null: the focus is nowhere).
    virtual bool takesFocusFrom(const QWidget* focus) const;
    // The screen the route asks this place for now.
    virtual Key wanted() const = 0;
    // Readies a screen just made for `key` (names it).
    virtual void prepare(QWidget* /*screen*/, const Key& /*key*/) {}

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
    // Brings the centre up to the route now (it would at the next turn of the event loop).
    void refreshNow();
    // The inspector place beside it, whose focus the centre takes when both change at once.
    void setCompanion(RoutedPlace* inspector) { companion_ = inspector; }
    // Brings the centre up to the route and gives the focus to the first control of its screen;
    // true when the focus came into a screen. One that already held it keeps it where it is (false).
    bool enter();
    // The name the screen of `route` is read by: its section's title (none for a review, which
    // its screen names).
    static QString paneName(Route route);

protected:
    bool takesFocusFrom(const QWidget* focus) const override;
    Key wanted() const override;
    void prepare(QWidget* screen, const Key& key) override;

private:
    void refresh();
    Route route_ = Route::observe;
    QPointer<RoutedPlace> companion_;
};

class InspectorRouter : public RoutedPlace {
    Q_OBJECT

public:
    static constexpr int columnWidth = 316;

    InspectorRouter(app::ModelView model, const ScreenRegistry& registry, WindowPlace& windows,
                    QWidget* window, QWidget* parent = nullptr);

    InspectorKind kind() const { return kind_; }
    // The centre beside it: it is brought up to the route first, so that it takes the focus from an
    // inspector that both replace.
    void setLead(ContentRouter* centre) { lead_ = centre; }

protected:
    Key wanted() const override;

private:
    void refresh();
    InspectorKind kind_ = InspectorKind::event;
    QPointer<ContentRouter> lead_;
};

} // namespace orvane::shell
