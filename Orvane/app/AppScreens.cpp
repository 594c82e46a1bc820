/*
 * Fills the shell's two registries with factories for the centre screens, the inspectors and the
 * auxiliary windows. The widgets are made inside the lambdas, each time one is called with a
 * context, and a screen is given just the states and operation interfaces it takes from the
 * context's model view. The parts lists are matched by position, so an entry added to a Parts type
 * needs its counterpart at the same place in the list here. Centre screens and inspectors get the
 * context's parent, while the auxiliary windows are made without one.
 */
#include "app/AppScreens.h"

#include "app/EventInspectorSlot.h"
#include "camera-wizard/CameraWizardPresenter.h"
#include "events/EventCatalogView.h"
#include "local-engine/UpdateService.h"
#include "memory/MemoryInspector.h"
#include "memory/MemoryView.h"
#include "observe/ObserveView.h"
#include "playback/EventPlaybackView.h"
#include "review/ReviewInspector.h"
#include "review/ReviewView.h"
#include "settings/SettingsView.h"
#include "shell/ScreenRegistry.h"
#include "shell/WindowPlace.h"
#include "station/StationInspector.h"
#include "station/StationView.h"
#include "updates/UpdateView.h"

namespace orvane::composition {

using shell::InspectorKind;
using shell::Route;
using shell::ScreenContext;

namespace {

// Both factories that ask for the wizard build its parts here, so it makes no difference which
// route is visited first: the presenter keeps the parts of the call that created it, and those of
// later calls are dropped.
camera_wizard::CameraWizardPresenter::Parts wizardParts(const app::ModelView& m) {
    return {m.link, m.linkOps, m.noticeBoard, m.noticesOps, m.station, m.stationOps, m.busyOps};
}

// The entries match the fields of SettingsView::Parts by position, so the two lists have to change
// together.
settings::SettingsView::Parts settingsParts(const app::ModelView& m) {
    return {m.link,       m.linkOps,    m.launch,        m.launchOps, m.noticeBoard,
            m.noticesOps, m.navigation, m.navigationOps, m.catalog,   m.picture,
            m.pictureOps, m.settings,   m.settingsOps,   m.busyKeys,  m.busyOps};
}

} // namespace

// No lambda below captures either registry. What a factory needs at the time of its call it takes
// from the context, which is why the station screen reads the window place from there.
void registerScreens(shell::ScreenRegistry& screens, shell::WindowPlace& windows) {
    // Centre screens. A route without a line here shows a hint that names its section.
    // The observe screen and the station's source list ask for the camera wizard over the window.
    screens.setCentre(Route::observe, [](const ScreenContext& c) {
        // Runs each time the screen is built, but only the first call for a window makes a
        // presenter. It belongs to the window and not to the screen, so an open wizard outlasts
        // the screen that asked for it.
        camera_wizard::CameraWizardPresenter::ensure(wizardParts(c.model), c.window);
        return new observe::ObserveView({c.model.link, c.model.linkOps, c.model.launch, c.model.navigation,
                                         c.model.navigationOps, c.model.catalogOps, c.model.station,
                                         c.model.stationOps, c.model.picture, c.model.pictureOps,
                                         c.model.settings, c.model.settingsOps, c.model.regionEditor,
                                         c.model.regionEditorOps, c.model.busyKeys},
                                        c.parent);
    });
    screens.setCentre(Route::station, [](const ScreenContext& c) {
        camera_wizard::CameraWizardPresenter::ensure(wizardParts(c.model), c.window);
        // The callback can run long after this factory has returned, when the context reference is
        // no longer valid, so it captures the address of the window place. That object must
        // outlive the station screen.
        shell::WindowPlace* windows = &c.windows;
        return new station::StationView(
            {c.model.link, c.model.linkOps, c.model.navigation, c.model.navigationOps, c.model.station,
             c.model.stationOps, c.model.picture, c.model.regionEditorOps, c.model.busyKeys, c.model.busyOps},
            [windows] { windows->open(shell::WindowPlace::updates); }, nullptr, c.parent);
    });
    screens.setCentre(Route::memory, [](const ScreenContext& c) {
        return new memory::MemoryView({c.model.linkOps, c.model.navigation, c.model.navigationOps,
                                       c.model.catalogOps, c.model.station, c.model.memory, c.model.memoryOps,
                                       c.model.busyKeys},
                                      c.parent);
    });
    screens.setCentre(Route::events, [](const ScreenContext& c) {
        return new events::EventCatalogView({c.model.link, c.model.linkOps, c.model.navigation,
                                             c.model.navigationOps, c.model.catalog, c.model.catalogOps,
                                             c.model.station, c.model.stationOps, c.model.reviewOps},
                                            c.parent);
    });
    screens.setCentre(Route::events, [](const ScreenContext& c) {
        return new events::EventCatalogView({c.model.link, c.model.linkOps, c.model.navigation,
                                             c.model.navigationOps, c.model.catalog, c.model.catalogOps,
                                             c.model.station, c.model.stationOps, c.model.reviewOps},
                                            c.parent);
    });
    screens.setCentre(Route::review, [](const ScreenContext& c) {
        // Copied into the lambda below, since the review screen may ask for a player after this
        // factory has returned and the context is gone.
        const playback::EventPlaybackView::Parts player{
            c.model.link,       c.model.linkOps,    c.model.navigationOps, c.model.catalog,
            c.model.catalogOps, c.model.stationOps, c.model.review,        c.model.reviewOps,
            c.model.settings,   c.model.settingsOps};
        // The event and the parent arrive with each call, so one factory can make players for
        // different events. The context's own event id goes to the review screen itself.
        review::ReviewView::PlayerFactory replay = [player](const std::string& id, QWidget* parent) {
            return new playback::EventPlaybackView(player, id, parent);
        };
        return new review::ReviewView({c.model.link, c.model.linkOps, c.model.navigationOps, c.model.catalog,
                                       c.model.catalogOps, c.model.stationOps, c.model.review,
                                       c.model.reviewOps, c.model.settings},
                                      c.eventID, std::move(replay), c.parent);
    });

    // Inspectors. Without a line here the inspector column shows a hint.
    screens.setInspector(InspectorKind::review, [](const ScreenContext& c) {
        return new review::ReviewInspector({c.model.link, c.model.linkOps, c.model.catalog,
                                            c.model.catalogOps, c.model.stationOps, c.model.review,
                                            c.model.reviewOps, c.model.busyKeys},
                                           c.eventID, c.parent);
    });
    // Takes the whole context instead of a parts list: the slot builds either of two inspectors
    // from the model view as the selection changes, and looks for the focus in the context's
    // window.
    screens.setInspector(InspectorKind::event,
                         [](const ScreenContext& c) { return new EventInspectorSlot(c); });
    screens.setInspector(InspectorKind::station, [](const ScreenContext& c) {
        return new station::StationInspector({c.model.link, c.model.linkOps, c.model.navigation,
                                              c.model.station, c.model.stationOps, c.model.pictureOps},
                                             nullptr, c.parent);
    });
    screens.setInspector(InspectorKind::memory, [](const ScreenContext& c) {
        return new memory::MemoryInspector({c.model.linkOps, c.model.navigation, c.model.navigationOps,
                                            c.model.catalogOps, c.model.memory, c.model.memoryOps},
                                           c.parent);
    });

    // Auxiliary windows ("settings", "updates"). Without a line here a small window names them.
    windows.registerWindow(shell::WindowPlace::settings, [](const shell::WindowContext& c) {
        // Returned without a parent, so whoever calls the factory has to take ownership of the
        // widget.
        return new settings::SettingsView(settingsParts(c.model));
    });
    windows.registerWindow(shell::WindowPlace::updates, [](const shell::WindowContext&) {
        // The context goes unused: the view works on an update service of its own, created anew
        // each time this factory runs, and not on the application model.
        return new updates::UpdateView(local_engine::UpdateService::create());
    });
}

} // namespace orvane::composition
