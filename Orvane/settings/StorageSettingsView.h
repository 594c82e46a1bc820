#pragma once
// The "Armazenamento" tab: how much of the engine's clip storage is in use, the storage budget, the
// free space to keep and the automatic deletion of event videos (saved as a patch of the storage
// section only), the clips folder, and the largest clips of the engine's storage report with a way
// to each one's review.
//
// As every engine tab, its form belongs to one endpoint generation and is saved only once the
// storage section was read from the engine in use.

#include "records/EngineSettings.h"
#include "records/Provider.h"
#include "records/RawObject.h"
#include "records/SettingsPatch.h"
#include "settings/EngineSections.h"
#include "settings/EngineSettingsTab.h"
#include "settings/FormBindings.h"

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace orvane::app {
class NavigationOperations;
class NoticesOperations;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::settings {

class LabeledValue;

class StorageSettingsView : public EngineSettingsTab {
    Q_OBJECT
public:
    // The engine tab's parts, and the navigation and notices that open a clip's review in the main
    // window.
    struct Parts : EngineSettingsTab::Parts {
        app::NavigationOperations& navigationOps;
        app::NoticesOperations& noticesOps;
    };
    explicit StorageSettingsView(Parts model, QWidget* parent = nullptr);
    ~StorageSettingsView() override;

    static constexpr std::size_t shownClips = 12;

    records::SettingsPatch patch() const;
    // The reload of the appearance and of "Recarregar": the settings, then the storage report.
    void reload();
    void save();
    bool hasEdits() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh() override;
    void loadFields(bool keepEdits) override;
    void refreshUsage();
    void refreshClips();

    const Parts model_;
    FormGate gate_;
    std::optional<std::optional<records::EngineSettings>> seen_;
    // Every field of the tab; the two below are those the tab's enabled state reads.
    EngineForm form_;
    CheckBinding* pruneWorstFirst_;
    CheckBinding* autoPruneEvents_;

    QWidget* usage_;
    QLabel* usageState_;
    QWidget* usageDot_;
    LabeledValue* used_;
    LabeledValue* freeDisk_;
    LabeledValue* protected_;
    LabeledValue* clips_;
    QProgressBar* bar_;
    QLabel* noData_;
    QWidget* fullWarning_;
    LabeledValue* clipsDir_;
    QPushButton* saveButton_;
    // Shown instead of the budget while a read key has read none of it.
    QWidget* unreadNote_ = nullptr;
    QLabel* absentNote_ = nullptr;
    QWidget* budgetSection_ = nullptr;
    QVBoxLayout* clipRows_;
    QLabel* noClips_;
    std::optional<std::vector<std::string>> shownClipKeys_;
};

} // namespace orvane::settings
