#pragma once
// The "Alertas" tab: this computer's notifications for recorded clips and their sound (kept in the
// client preferences, in effect at once), whether the computer is kept awake during a capture, and
// the engine's alert sound, narrator mode and narrator frequency, saved as a patch of the alerts
// section only. The voice test speaks a fixed sentence here, without the engine.
//
// As every engine tab, its form belongs to one endpoint generation and is saved only once the
// alerts section was read from the engine in use.

#include "records/EngineSettings.h"
#include "records/Provider.h"
#include "records/RawObject.h"
#include "records/SettingsPatch.h"
#include "settings/EngineSections.h"
#include "settings/EngineSettingsTab.h"
#include "settings/FormBindings.h"

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::app {
struct CatalogState;
struct LaunchState;
class NoticesOperations;
} // namespace orvane::app

namespace orvane::settings {

class LabeledValue;

class AlertSettingsView : public EngineSettingsTab {
    Q_OBJECT
public:
    // The engine tab's parts, the notifications and narrator of this computer, the sleep guard's
    // state and the last narration.
    struct Parts : EngineSettingsTab::Parts {
        app::NoticesOperations& noticesOps;
        const app::LaunchState& launch;
        const app::CatalogState& catalog;
    };
    explicit AlertSettingsView(Parts model, QWidget* parent = nullptr);
    ~AlertSettingsView() override;

    static constexpr const char* voiceTestSentence =
        "Teste de voz do Orvane: a narração é sintetizada neste computador.";

    records::SettingsPatch patch() const;
    void save();
    bool hasEdits() const override;

private:
    void refresh() override;
    void loadFields(bool keepEdits) override;
    bool hasPortugueseVoice() const;
    // Speaks the test sentence, or says in the tab why it cannot be heard.
    void testVoice();

    const Parts model_;
    FormGate gate_;
    std::optional<std::optional<records::EngineSettings>> seen_;
    // Every field of the tab; the narrator is the one the tab's notes read.
    EngineForm form_;
    ComboBinding<std::string>* narrator_;

    QCheckBox* notifications_;
    QLabel* quota_;
    QWidget* refused_;
    QCheckBox* sound_;
    LabeledValue* awake_;
    QLabel* noVoice_;
    QLabel* voiceProblem_ = nullptr;
    QLabel* absentNote_ = nullptr;
    LabeledValue* lastNarration_;
    QPushButton* saveButton_;
};

} // namespace orvane::settings
