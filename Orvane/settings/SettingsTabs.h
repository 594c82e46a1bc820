#pragma once
// The tabs of the settings window, in their order: label, symbol, whether the tab edits the engine
// (and so accepts no input on a read-only processor) and how its page is built. A new tab is one
// more entry here.

#include "app-model/AppModelTypes.h"
#include "app-model/ClientPrefs.h"
#include "widgets/Symbols.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace orvane::app {
struct BusyState;
class BusyOperations;
struct CatalogState;
class LaunchOperations;
struct LaunchState;
class LinkOperations;
struct LinkState;
class NavigationOperations;
struct NavigationState;
class NoticesOperations;
struct NoticesState;
class PictureOperations;
struct PictureState;
class SettingsOperations;
struct SettingsState;
} // namespace orvane::app

namespace orvane::settings {

// What the settings window and its pages take of the model: the link, the local engine's launch, the
// notices and their toasts, the navigation with the tab shown, the catalogue's sources that the
// alerts tab names, the live picture, the engine's and the client's settings, and the busy keys.
struct SettingsParts {
    const app::LinkState& link;
    app::LinkOperations& linkOps;
    const app::LaunchState& launch;
    app::LaunchOperations& launchOps;
    const app::NoticesState& noticeBoard;
    app::NoticesOperations& noticesOps;
    const app::NavigationState& navigation;
    app::NavigationOperations& navigationOps;
    const app::CatalogState& catalog;
    const app::PictureState& picture;
    app::PictureOperations& pictureOps;
    const app::SettingsState& settings;
    app::SettingsOperations& settingsOps;
    const app::BusyState& busyKeys;
    app::BusyOperations& busyOps;
};

// What the pages are built with.
struct SettingsContext {
    SettingsParts model;
    // Writes the whole client preferences (the standard user defaults in the application).
    std::function<void(const app::ClientPrefs&)> savePrefs;
};

struct SettingsTabEntry {
    app::SettingsTab tab;
    QString label;
    widgets::SymbolName icon;
    bool disabledWhileReadOnly;
    std::function<QWidget*(const SettingsContext&)> build;
};

// The six tabs: "Geral", "Processadores", "Monitoramento", "Alertas", "Armazenamento", "Inteligência".
std::vector<SettingsTabEntry> settingsTabs();

} // namespace orvane::settings
