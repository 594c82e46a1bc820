#pragma once
// The settings window: the tabs of `settingsTabs()` over the one model, the tab shown being the
// model's `settingsTab` (other screens choose it and then ask for the window), and a footer line
// on what closing the window or suspending the computer does to the engine. On a read-only
// processor the pages of the engine tabs accept no input but still scroll; "Geral" and
// "Processadores" stay usable.

#include "settings/SettingsTabs.h"

#include <QWidget>
#include <vector>

class QLabel;
class QTabWidget;

namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::settings {

class SettingsView : public QWidget {
    Q_OBJECT
public:
    // What its tabs take, and the notices, the navigation's tab and the link it reads itself.
    using Parts = SettingsParts;

    using SavePrefs = std::function<void(const app::ClientPrefs&)>;
    // Preferences go to the standard user defaults.
    explicit SettingsView(Parts model, QWidget* parent = nullptr);
    SettingsView(Parts model, SavePrefs savePrefs, QWidget* parent = nullptr);

    static constexpr int windowWidth = 640;
    static constexpr int windowHeight = 520;

    QTabWidget* tabs() const { return tabs_; }
    // The page of `tab`.
    QWidget* page(app::SettingsTab tab) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Marks tab `index` as holding edits not yet saved, or clears the mark.
    void markEdits(int index, bool edits);

    const Parts model_;
    std::vector<SettingsTabEntry> entries_;
    QTabWidget* tabs_;
    QLabel* footer_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::settings
