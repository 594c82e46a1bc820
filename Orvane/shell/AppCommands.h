#pragma once
// The main window's menu commands, in three menus: "Orvane" (the update check, the engine commands,
// the settings and quitting), "Exibir" (navigation and details panels, the four sections) and
// "Fonte" (capture, preview, replay, event marking and region editing). Every command calls one
// model operation; a guarded one is disabled while the model gives a blocking reason and shows that
// reason as its help text. Labels, presence, enabled state and help texts are recomputed from the
// observed model whenever what they read changes; the commands keep no state of their own.
//
// Shortcuts: Ctrl+1 … Ctrl+4 for the sections, Ctrl+Alt+S for the navigation, Ctrl+Alt+I for the
// details, Ctrl+M to mark an event, Ctrl+Shift+P for the preview pause, Ctrl+Shift+R for the region
// editor, Ctrl+, for the settings and Ctrl+Q to quit. There is no command that opens a second main
// window.

#include "app-model/AppModelTypes.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <string>

class QAction;
class QMenu;
class QMenuBar;

namespace orvane::app {
struct BusyState;
class LaunchOperations;
class LinkOperations;
struct LinkState;
class NavigationOperations;
struct NavigationState;
class PictureOperations;
struct PictureState;
class RegionEditingOperations;
struct RegionEditingState;
class StationOperations;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::shell {

class AppCommands : public QObject {
    Q_OBJECT

public:
    // The link, the local engine's shutdown, the sections and the details column, the capture, the
    // preview, the replay and the marking of the live picture, the region editor, the active source
    // and the busy keys.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        app::LaunchOperations& launchOps;
        const app::NavigationState& navigation;
        app::NavigationOperations& navigationOps;
        const app::PictureState& picture;
        app::PictureOperations& pictureOps;
        const app::RegionEditingState& regionEditor;
        app::RegionEditingOperations& regionEditorOps;
        app::StationOperations& stationOps;
        const app::BusyState& busyKeys;
    };

    struct Actions {
        // Opens the "updates" window.
        std::function<void()> checkForUpdates;
        // Runs the quit flow.
        std::function<void()> quit;
        // Chooses a section by its shortcut (and moves the focus into it); without it the command
        // only chooses the section.
        std::function<void(app::Section)> enterSection;
    };

    AppCommands(Parts model, QMenuBar& menuBar, Actions actions, QObject* parent = nullptr);
    ~AppCommands() override;

    // An item by its object name ("checkUpdates", "pauseWatch", "shutdownEngine", "reconnect",
    // "settings", "quit", "toggleSidebar", "toggleInspector", "section.observe" … "section.station",
    // "startPreview", "toggleObserving", "toggleReplay", "markEvent", "togglePreviewPause",
    // "toggleRegionEdit", "pauseMonitoring").
    QAction* action(const std::string& name) const;
    QMenu* appMenu() const { return appMenu_; }
    QMenu* viewMenu() const { return viewMenu_; }
    QMenu* sourceMenu() const { return sourceMenu_; }

private:
    QAction* add(QMenu* menu, const char* name, const QString& text, std::function<void()> run);
    void refresh();

    const Parts model_;
    Actions actions_;
    QMenu* appMenu_;
    QMenu* viewMenu_;
    QMenu* sourceMenu_;
    std::map<std::string, QAction*> byName_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::shell
