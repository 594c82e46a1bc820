#pragma once
// The "Geral" tab: the processor in use and the reconnect button; where the engine runs and, for the
// engine on this computer, how it is started (the engine shipped in the application, or a project
// copy started by its script); the display preferences of the live picture; and the state of the
// link. It changes nothing on the engine: it writes the client preferences and starts the local
// engine through the model.

#include "app-model/ClientPrefs.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane::app {
class LaunchOperations;
struct LaunchState;
class LinkOperations;
struct LinkState;
class NoticesOperations;
class PictureOperations;
struct PictureState;
class SettingsOperations;
struct SettingsState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::settings {

class LabeledValue;

class GeneralSettings : public QWidget {
    Q_OBJECT
public:
    // The link and the processor in use, the local engine's launch, the menu-bar switch of the
    // notices, the live picture whose stream a new rate restarts, and the client preferences.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::LaunchState& launch;
        app::LaunchOperations& launchOps;
        app::NoticesOperations& noticesOps;
        const app::PictureState& picture;
        app::PictureOperations& pictureOps;
        const app::SettingsState& settings;
        app::SettingsOperations& settingsOps;
    };

    using SavePrefs = std::function<void(const app::ClientPrefs&)>;
    GeneralSettings(Parts model, SavePrefs savePrefs, QWidget* parent = nullptr);

    // The project folder being edited (not saved until it is used to launch or chosen in the panel).
    const QString& repoRoot() const { return repoRoot_; }

    // How often the tab looks again for a tray host.
    static constexpr int trayPollMs = 2000;
    // Replaces the look for a tray host (the desktop's own by default), for tests.
    void setTrayProbe(std::function<bool()> probe);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshEngineSection();
    // Shows the note under the tray box while the box is on and no tray host is present.
    void refreshTrayNote();
    void savePrefs();
    void setPref(bool app::ClientPrefs::*field, bool on);
    void chooseRepo();
    void launchFromProject();
    // Finds the shipped engine's data folder on a background task (it may run sqlite3), while the tab
    // is shown and only when what it depends on changed since the last look.
    void lookUpBundledDataDir();

    const Parts model_;
    SavePrefs savePrefs_;
    QString repoRoot_;

    LabeledValue* processorName_;
    LabeledValue* processorAddress_;
    QLabel* engineSection_;
    LabeledValue* dataFolder_;
    QWidget* inAppRoad_;
    QWidget* projectRoad_;
    QWidget* remoteNotes_;
    QLabel* remoteWhere_;
    QLabel* remoteSleep_;
    QLabel* inAppBlockReason_;
    QLabel* projectBlockReason_;
    LabeledValue* bundledEngine_;
    LabeledValue* bundledDataDir_;
    QPushButton* inAppLaunch_;
    QLineEdit* repoField_;
    QPushButton* projectLaunch_;
    LabeledValue* repoInUse_;
    QLabel* repoNotFound_;
    QCheckBox* menuBar_;
    QLabel* trayMissing_ = nullptr;
    std::function<bool()> trayProbe_;
    // The switches of the client's preferences, each with the preference it shows.
    struct PrefSwitch {
        QCheckBox* box;
        bool app::ClientPrefs::*field;
    };
    std::vector<PrefSwitch> prefSwitches_;
    QComboBox* fps_;
    LabeledValue* link_;
    LabeledValue* baseURL_;
    LabeledValue* uptime_;
    platform::ObservationTracker* tracker_;
    // What the last look-up of the data folder depended on (the project folder, the launch phase).
    std::optional<std::string> dataDirAsked_;
    std::optional<QString> bundledDataDirFound_;
};

} // namespace orvane::settings
