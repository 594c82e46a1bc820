#pragma once
// Where the screens plug into the main window.
//
// The shell knows no screen: each screen library registers a factory here, and the main window's
// routers call it whenever that route becomes current, so a screen is always built anew (its
// view-local state starts over; the model's state is untouched). The executable's composition
// (app/AppScreens.cpp) makes the registrations, one line per screen:
//
//     registry.setCentre(shell::Route::events, [](const shell::ScreenContext& context) {
//         return new events::EventCatalogView({context.model.link, ...}, context.parent);
//     });
//     registry.setInspector(shell::InspectorKind::event, ...);
//
// Routes (the centre of the window): review (while `NavigationState::reviewEventID` is set, whatever the
// section), observe, events, memory and station. Inspectors (the column on the right): review, event
// (shared by the observe and events routes, so moving between those two keeps it), memory and
// station (shown disabled by the router while the processor is read-only). A route or inspector
// without a factory shows an widgets::EmptyHint naming it.
//
// A factory returns a new widget parented to `context.parent`; the router owns it from then on and
// deletes it when the route stops being current.

#include "app-model/AppModelTypes.h"
#include "app-model/ModelView.h"

#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

namespace orvane::shell {

class WindowPlace;

enum class Route { review, observe, events, memory, station };
enum class InspectorKind { review, event, memory, station };

struct ScreenContext {
    app::ModelView model;
    // Opens the auxiliary windows ("settings", "updates", ...).
    WindowPlace& windows;
    // The main window, for sheets and dialogs over it.
    QWidget* window = nullptr;
    // What the new screen is parented to.
    QWidget* parent = nullptr;
    // The reviewed event (review route and review inspector only).
    std::string eventID;
};

using ScreenFactory = std::function<QWidget*(const ScreenContext&)>;

class ScreenRegistry {
public:
    void setCentre(Route route, ScreenFactory factory);
    void setInspector(InspectorKind kind, ScreenFactory factory);
    bool hasCentre(Route route) const;
    bool hasInspector(InspectorKind kind) const;

    // A new centre screen or inspector for the route; the registered one, else the empty hint.
    QWidget* makeCentre(Route route, const ScreenContext& context) const;
    QWidget* makeInspector(InspectorKind kind, const ScreenContext& context) const;

    // The route the model asks for: the review while one is open, else the chosen section.
    static Route currentRoute(const app::NavigationState& navigation);
    static Route routeFor(app::Section section);
    static InspectorKind inspectorFor(Route route);

private:
    std::array<ScreenFactory, 5> centres_;
    std::array<ScreenFactory, 4> inspectors_;
};

} // namespace orvane::shell
