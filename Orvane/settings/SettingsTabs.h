#pragma once
// The tabs of the settings window, in their order: label, symbol, whether the tab edits the engine
// (and so accepts no input on a read-only processor) and how its page is built. A new tab is one
// more entry here.

#include "app-model/AppModelTypes.h"
#include "app-model/ClientPrefs.h"
#include "app-model/ModelView.h"
#include "widgets/Symbols.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace orvane::settings {

// What the pages need beyond the model.
struct SettingsContext {
    app::ModelView model;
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
