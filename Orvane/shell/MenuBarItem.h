#pragma once
// The application's item in the desktop's tray (a StatusNotifierItem on current desktops): its
// symbol says whether the engine is connected and capturing, and its menu tells the same in a few
// lines and offers what is needed without the main window: open the window, reconnect, stop the
// capture, stop the local engine, quit. The item is shown exactly while the preference
// `menuBarEnabled` is on; it is seen only while the desktop runs a tray host, which may come and go
// (the item looks for one every few seconds and docks again when one appears). Everything else
// follows the observed model, and the menu reads the model again each time it opens.

#include "widgets/Symbols.h"

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace orvane::app {
class LaunchOperations;
class LinkOperations;
struct LinkState;
class PictureOperations;
struct SettingsState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::shell {

class MenuBarItem : public QObject {
    Q_OBJECT

public:
    // The link and the engine's state, the local engine's shutdown, the capture with its last frame,
    // and the preference that shows the item.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        app::LaunchOperations& launchOps;
        app::PictureOperations& pictureOps;
        const app::SettingsState& settings;
    };

    struct Actions {
        std::function<void()> openMainWindow;
        // Runs the quit flow.
        std::function<void()> quit;
    };

    // How often the item looks for a tray host.
    static constexpr int hostPollMs = 2000;

    // `hostPresent` tells whether the desktop runs a tray host; Qt's answer when none is given.
    MenuBarItem(Parts model, Actions actions, QObject* parent = nullptr,
                std::function<bool()> hostPresent = {});
    ~MenuBarItem() override;

    // The item is on and a tray host shows it: the operator can come back through it with no
    // window open.
    bool reachable() const;
    // A tray host was there at the last look.
    bool hostPresent() const { return hostPresent_; }

    // "moon.zzz" without a connection; connected: "moon.stars.fill" while live or replaying,
    // "exclamationmark.triangle" after a capture error, else "moon.stars".
    static widgets::SymbolName symbol(const Parts& model);
    // The status lines of the menu: "Motor não conectado" without a connection, else the capture,
    // frame age and recording labels and, after a wake from sleep, the capture gap.
    static std::vector<QString> statusLines(const Parts& model);

    QSystemTrayIcon* trayIcon() const { return tray_; }
    QMenu* menu() const { return menu_; }
    // The symbol shown now.
    const widgets::SymbolName& shownSymbol() const { return shownSymbol_; }
    // A menu line by object name: "title", "status0" … "status3", "openWindow", "reconnect",
    // "pauseMonitoring", "shutdownEngine", "quit".
    QAction* action(const std::string& name) const;

signals:
    // The tray host appeared or went away.
    void hostChanged(bool present);

private:
    void refresh();
    void lookForHost();

    const Parts model_;
    Actions actions_;
    QSystemTrayIcon* tray_;
    QMenu* menu_;
    std::vector<QAction*> status_;
    widgets::SymbolName shownSymbol_{""};
    platform::ObservationTracker* tracker_;
    std::function<bool()> hostProbe_;
    bool hostPresent_ = false;
};

} // namespace orvane::shell
