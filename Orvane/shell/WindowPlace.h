#pragma once
// The one place that opens the application's auxiliary windows, by identifier: "settings" (the
// gear, Ctrl+, and the banners' settings buttons, all through `NavigationOperations::requestSettingsWindow`)
// and "updates" ("Verificar atualização…"). A window exists once: the first `open` builds it with
// its registered factory, later ones bring the same window forward. Closing a window only hides
// it; it is built again only after it was destroyed, or once closed when it deletes itself on
// close. Esc and Ctrl+W close each window, and a window that was not on screen opens centred on
// the main window (the anchor), once more after its first turn on screen if its size changed.
//
// The executable's composition registers the factories (app/AppScreens.cpp), one line per window:
//
//     windows.registerWindow(shell::WindowPlace::settings, [](const shell::WindowContext& context) {
//         return new settings::SettingsView(settingsParts(context.model));
//     });
//
// The factory returns a new top-level widget without a parent; the place owns it. An identifier
// without a factory opens a small window with an widgets::EmptyHint that names it.

#include "app-model/ModelView.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

namespace orvane::shell {

class WindowPlace;

struct WindowContext {
    app::ModelView model;
    WindowPlace& windows;
};

using WindowFactory = std::function<QWidget*(const WindowContext&)>;

class WindowPlace {
public:
    static constexpr const char* settings = "settings";
    static constexpr const char* updates = "updates";

    explicit WindowPlace(app::ModelView model);
    ~WindowPlace();
    WindowPlace(const WindowPlace&) = delete;
    WindowPlace& operator=(const WindowPlace&) = delete;

    void registerWindow(const std::string& identifier, WindowFactory factory);
    // The window the others open centred on, when it is shown; none: where the desktop puts them.
    void setAnchor(std::function<QWidget*()> anchor) { anchor_ = std::move(anchor); }
    bool hasFactory(const std::string& identifier) const;

    // Builds the window on first use, then shows it, raises it and makes it active.
    QWidget* open(const std::string& identifier);
    // The window while it exists (shown or not).
    QWidget* window(const std::string& identifier) const;

private:
    QWidget* build(const std::string& identifier);
    void centreOnAnchor(QWidget* window) const;
    // Moves a window shown already back wholly onto its screen, when part of it lies off.
    static void keepOnScreen(QWidget* window);

    const app::ModelView model_;
    std::map<std::string, WindowFactory> factories_;
    struct Built {
        QPointer<QWidget> window;
        // Built with Qt::WA_DeleteOnClose: once closed it is on its way out.
        bool deletesOnClose = false;
    };
    std::map<std::string, Built> windows_;
    std::function<QWidget*()> anchor_;
};

} // namespace orvane::shell
