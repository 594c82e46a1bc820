#include "shell/OrvaneApp.h"

#include "app-model/AppModel.h"
#include "platform/ObservationTracker.h"
#include "shell/AppCommands.h"
#include "shell/ContentRouter.h"
#include "shell/MainWindow.h"
#include "shell/MenuBarItem.h"
#include "shell/QuitFlow.h"
#include "shell/UnsavedDraft.h"
#include "shell/WidgetModelDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenuBar>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QWidget>
#include <algorithm>

namespace orvane::shell {

namespace {

// A window the operator works in: not a dialog, menu, tooltip or tool palette, and not a window the
// desktop keeps outside its window management (the tray icon's own window is one).
bool isOrdinaryWindow(const QWidget* widget) {
    if (widget->windowType() != Qt::Window) {
        return false;
    }
    constexpr Qt::WindowFlags unmanaged = Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                                          Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
    return !(widget->windowFlags() & unmanaged);
}

} // namespace

OrvaneApp::OrvaneApp(app::AppModel& model, platform::Clock& clock, std::shared_ptr<app::ModelDialogs> dialogs,
                     QObject* parent)
    : QObject(parent)
    , model_(model)
    , dialogs_(std::move(dialogs))
    , windows_(std::make_unique<WindowPlace>(model.view())) {
    if (!dialogs_) {
        // A question belongs to the window it was asked from: the one the operator works in (the
        // settings window, a sheet), so that answering it leaves that window in front. A question
        // that comes with no window active (the tray's menu, a late answer) goes over the main window.
        dialogs_ = std::make_shared<WidgetModelDialogs>([this]() -> QWidget* {
            if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->isVisible()) {
                return active;
            }
            if (mainWindow_ && mainWindow_->isVisible()) {
                return mainWindow_.data();
            }
            return nullptr;
        });
    }
    if (!model_.dialogs) {
        model_.dialogs = dialogs_;
    }
    model_.openMainWindow = [this] { openMainWindow(); };
    windows_->setAnchor([this]() -> QWidget* { return mainWindow_.data(); });

    terminate = [] { QCoreApplication::exit(0); };
    quitFlow_ = new QuitFlow(
        QuitFlow::RegionEdits::of(model_.view().regionEditor, model_.view().regionEditorOps), dialogs_, clock,
        QuitFlow::Hooks{
            .terminate =
                [this] {
                    if (terminate) {
                        terminate();
                    }
                },
            .activate = [this] { openMainWindow(); },
            // A quit that did not happen leaves a window to work in.
            .cancelled =
                [this] {
                    if (!ordinaryWindowShown(QApplication::topLevelWidgets())) {
                        openMainWindow();
                    }
                },
            .openDraft = []() -> UnsavedDraft* {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    auto* draft = dynamic_cast<UnsavedDraft*>(window);
                    if (draft && window->isVisible() && draft->holdsUnsavedDraft()) {
                        return draft;
                    }
                }
                return nullptr;
            },
        },
        this);

    // Closing the last window quits unless the tray item keeps the application running.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &OrvaneApp::lastWindowClosed);
    // The end of the desktop session asks like any other quit; a quit that must wait holds the
    // session's end back.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if ((!model_.hasUnresolvedRegionEditState() && !quitFlow_->draftOpen()) || quitFlow_->terminating()) {
            return;
        }
        if (!manager.allowsInteraction()) {
            return;
        }
        const QuitFlow::Reply reply = quitFlow_->requestQuit();
        manager.release();
        if (reply != QuitFlow::Reply::now) {
            manager.cancel();
        }
    });

    settingsRequestsSeen_ = model_.navigation.settingsWindowRequests.peek();
    settingsWatch_ = new platform::ObservationTracker([this] { refreshSettingsRequests(); }, this);
    settingsWatch_->refreshNow();
}

OrvaneApp::~OrvaneApp() {
    model_.openMainWindow = nullptr;
    delete menuBarItem_;
    delete mainWindow_.data();
}

MainWindow* OrvaneApp::mainWindow() const {
    return mainWindow_.data();
}

AppCommands* OrvaneApp::commands() const {
    return commands_.data();
}

void OrvaneApp::show(std::function<bool()> trayHostPresent) {
    if (menuBarItem_ == nullptr) {
        const app::ModelView view = model_.view();
        menuBarItem_ =
            new MenuBarItem({view.link, view.linkOps, view.launchOps, view.pictureOps, view.settings},
                            MenuBarItem::Actions{
                                .openMainWindow = [this] { openMainWindow(); },
                                .quit = [this] { quit(); },
                            },
                            this, std::move(trayHostPresent));
        // Without a tray host nothing would be left to come back through.
        connect(menuBarItem_, &MenuBarItem::hostChanged, this, [this](bool present) {
            if (!present && !quitFlow_->terminating() &&
                !ordinaryWindowShown(QApplication::topLevelWidgets())) {
                openMainWindow();
            }
        });
    }
    // The start opens the main window, whatever else is on screen.
    showMainWindow();
}

MainWindow* OrvaneApp::buildMainWindow() {
    const app::ModelView view = model_.view();
    auto* window = new MainWindow(view, screens_, *windows_);
    commands_ = new AppCommands(
        {view.link, view.linkOps, view.launchOps, view.navigation, view.navigationOps, view.picture,
         view.pictureOps, view.regionEditor, view.regionEditorOps, view.stationOps, view.busyKeys},
        *window->menuBar(),
        AppCommands::Actions{
            .checkForUpdates = [this] { windows_->open(WindowPlace::updates); },
            .quit = [this] { quit(); },
            .enterSection = [window](app::Section section) { window->enterSection(section); },
        },
        window);
    return window;
}

bool OrvaneApp::ordinaryWindowShown(const QList<QWidget*>& windows) {
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget* window) { return window->isVisible() && isOrdinaryWindow(window); });
}

void OrvaneApp::openMainWindow() {
    showMainWindow();
}

void OrvaneApp::showMainWindow() {
    // The application's own main window, shown again (also over Ajustes or another window of
    // its own), or made anew when it is gone.
    if (!mainWindow_) {
        mainWindow_ = buildMainWindow();
    }
    MainWindow* window = mainWindow_;
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
    // The first showing of the main window starts the model; `start` runs only once.
    model_.start();
}

void OrvaneApp::quit() {
    quitFlow_->requestQuit();
}

bool OrvaneApp::trayKeepsRunning() const {
    if (menuBarItem_ != nullptr) {
        return menuBarItem_->reachable();
    }
    return model_.settings.prefs.peek().menuBarEnabled && QSystemTrayIcon::isSystemTrayAvailable();
}

void OrvaneApp::lastWindowClosed() {
    // With the tray item on and a tray host to show it, the application stays; without a host it
    // behaves as with the item off, so that no invisible process is left behind.
    if (trayKeepsRunning() || quitFlow_->terminating()) {
        return;
    }
    quitFlow_->requestQuit();
}

void OrvaneApp::refreshSettingsRequests() {
    const std::uint64_t requests = model_.navigation.settingsWindowRequests.get();
    if (requests == settingsRequestsSeen_) {
        return;
    }
    settingsRequestsSeen_ = requests;
    windows_->open(WindowPlace::settings);
    model_.start();
}

} // namespace orvane::shell
