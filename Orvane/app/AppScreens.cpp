#include "app/AppScreens.h"

#include "app/EventInspectorSlot.h"
#include "local-engine/UpdateService.h"
#include "observe/ObserveView.h"
#include "shell/ScreenRegistry.h"
#include "shell/WindowPlace.h"
#include "updates/UpdateView.h"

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
    windows.registerWindow(shell::WindowPlace::updates, [](const shell::WindowContext&) {
        return new updates::UpdateView(local_engine::UpdateService::create());
    });
}

} // namespace orvane::composition
