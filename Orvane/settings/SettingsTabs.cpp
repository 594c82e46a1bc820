/*
 * Maps each settings tab to a function that creates its page on demand. Calling settingsTabs()
 * creates no widget; a page comes into being when an entry's build function is called with a
 * SettingsContext. The small helpers pick from the shared model the references a page needs. The
 * four tabs that are disabled while read-only are the same four that receive the engineParts
 * bundle.
 */
#include "settings/SettingsTabs.h"

#include "settings/AlertSettingsView.h"
#include "settings/GeneralSettings.h"
#include "settings/IntelligenceSettings.h"
#include "settings/MonitoringSettings.h"
#include "settings/ProcessorsTab.h"
#include "settings/StorageSettingsView.h"

namespace orvane::settings {

using app::SettingsTab;
using namespace widgets::symbol_literals;

namespace {

EngineSettingsTab::Parts engineParts(const SettingsParts& m) {
    // The values are matched by position, so this order must follow the declaration order of
    // Parts.
    return {m.link, m.linkOps, m.settings, m.settingsOps, m.busyKeys};
}

GeneralSettings::Parts generalParts(const SettingsParts& m) {
    return {m.link,    m.linkOps,    m.launch,   m.launchOps,  m.noticesOps,
            m.picture, m.pictureOps, m.settings, m.settingsOps};
}

ProcessorSettings::Parts processorParts(const SettingsParts& m) {
    return {m.link, m.linkOps, m.navigation, m.navigationOps, m.noticesOps, m.busyOps};
}

} // namespace

// Each call returns a fresh vector. The build functions capture nothing, so they don't depend on
// any earlier call.
std::vector<SettingsTabEntry> settingsTabs() {
    return {
        {SettingsTab::general, QStringLiteral("Geral"), "gearshape"_sym, false,
         [](const SettingsContext& c) -> QWidget* {
             // The page is created without a parent here, as in the other entries, so whoever
             // calls build has to give it an owner.
             return new GeneralSettings(generalParts(c.model), c.savePrefs);
         }},
        {SettingsTab::processors, QStringLiteral("Processadores"), "server.rack"_sym, false,
         [](const SettingsContext& c) -> QWidget* {
             return new ProcessorSettings(processorParts(c.model), systemClipboard());
         }},
        {SettingsTab::monitoring, QStringLiteral("Monitoramento"), "waveform.path.ecg"_sym, true,
         [](const SettingsContext& c) -> QWidget* { return new MonitoringSettings(engineParts(c.model)); }},
        {SettingsTab::alerts, QStringLiteral("Alertas"), "bell"_sym, true,
         [](const SettingsContext& c) -> QWidget* {
             // The inner braces fill one parts object: the engine bundle first, then what this
             // page needs beyond it.
             return new AlertSettingsView(
                 {engineParts(c.model), c.model.noticesOps, c.model.launch, c.model.catalog});
         }},
        {SettingsTab::storage, QStringLiteral("Armazenamento"), "internaldrive"_sym, true,
         [](const SettingsContext& c) -> QWidget* {
             return new StorageSettingsView(
                 {engineParts(c.model), c.model.navigationOps, c.model.noticesOps});
         }},
        {SettingsTab::intelligence, QStringLiteral("Inteligência"), "brain"_sym, true,
         [](const SettingsContext& c) -> QWidget* { return new IntelligenceSettings(engineParts(c.model)); }},
    };
}

} // namespace orvane::settings
