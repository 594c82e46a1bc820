#include "app/AppScreens.h"

#include "app/EventInspectorSlot.h"
#include "observe/ObserveView.h"
#include "settings/SettingsView.h"
#include "shell/ScreenRegistry.h"
#include "shell/WindowPlace.h"

namespace orvane::composition {

using shell::InspectorKind;
using shell::Route;
using shell::ScreenContext;

void registerScreens(shell::ScreenRegistry& screens, shell::WindowPlace& windows) {
    // Centre screens. A route without a line here shows a hint that names its section.
    screens.setCentre(Route::observe,
                      [](const ScreenContext& c) { return new observe::ObserveView(c.model, c.parent); });

    // Inspectors. Without a line here the inspector column shows a hint.
    screens.setInspector(InspectorKind::event,
                         [](const ScreenContext& c) { return new EventInspectorSlot(c); });

    // Auxiliary windows ("settings", "updates"). Without a line here a small window names them.
    windows.registerWindow(shell::WindowPlace::settings,
                           [](const shell::WindowContext& c) { return new settings::SettingsView(c.model); });
}

} // namespace orvane::composition
