#pragma once
// The application: the main window with its menu commands, the tray item, the auxiliary windows,
// the model's dialogs and the quit flow, all over the one application model. The executable builds
// it, registers the screens and windows (`screens()`, `windows()`), and shows it.

#include "shell/ScreenRegistry.h"
#include "shell/WindowPlace.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

namespace orvane::app {
class AppModel;
class ModelDialogs;
} // namespace orvane::app
namespace orvane::platform {
class Clock;
class ObservationTracker;
} // namespace orvane::platform

class QWidget;

namespace orvane::shell {

class AppCommands;
class MainWindow;
class MenuBarItem;
class QuitFlow;

class OrvaneApp : public QObject {
    Q_OBJECT

public:
    // `dialogs` answers the model's and the quit flow's questions; the real windows when none.
    OrvaneApp(app::AppModel& model, platform::Clock& clock, std::shared_ptr<app::ModelDialogs> dialogs = {},
              QObject* parent = nullptr);
    ~OrvaneApp() override;

    ScreenRegistry& screens() { return screens_; }
    WindowPlace& windows() { return *windows_; }

    // Puts the tray item in place and opens the main window, which starts the model once.
    // `trayHostPresent` tells whether the desktop runs a tray host; Qt's answer when none is given.
    void show(std::function<bool()> trayHostPresent = {});

    // Shows the main window and brings it forward, over every other window (built anew if it was
    // closed and is gone).
    void openMainWindow();
    // Whether one of `windows` is a shown window the operator works in (not a dialog, menu or the
    // tray icon's own window).
    static bool ordinaryWindowShown(const QList<QWidget*>& windows);

    // Asks to quit through the quit flow.
    void quit();

    MainWindow* mainWindow() const;
    AppCommands* commands() const;
    MenuBarItem* menuBarItem() const { return menuBarItem_; }
    QuitFlow& quitFlow() const { return *quitFlow_; }

    // How the application ends once the quit flow says yes; by default the event loop stops.
    std::function<void()> terminate;

private:
    MainWindow* buildMainWindow();
    // Shows, raises and activates the main window (built anew if it is gone).
    void showMainWindow();
    // Closing the last window leaves the application running: the tray item is on and shown.
    bool trayKeepsRunning() const;
    void lastWindowClosed();
    void refreshSettingsRequests();

    app::AppModel& model_;
    std::shared_ptr<app::ModelDialogs> dialogs_;
    ScreenRegistry screens_;
    std::unique_ptr<WindowPlace> windows_;
    QPointer<MainWindow> mainWindow_;
    QPointer<AppCommands> commands_;
    MenuBarItem* menuBarItem_ = nullptr;
    QuitFlow* quitFlow_ = nullptr;
    std::uint64_t settingsRequestsSeen_ = 0;
    platform::ObservationTracker* settingsWatch_ = nullptr;
};

} // namespace orvane::shell
