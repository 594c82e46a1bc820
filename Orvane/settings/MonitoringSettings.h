#pragma once
// The "Monitoramento" tab: how long a track must last, which detections earn a video clip, the
// camera's continuous history and the engine's network listener. Seventeen values, loaded from the
// model's engine settings and saved as one patch of the recording, detection and server sections.
//
// The form belongs to one endpoint generation: a renewed connection or another processor puts it
// back to its initial values, and "Salvar no motor" is enabled only once the three sections were read
// from the engine in use, so that no other processor's values (nor the initial ones) are written to
// it.

#include "app-model/ModelView.h"
#include "records/EngineSettings.h"
#include "records/Provider.h"
#include "records/RawObject.h"
#include "records/SettingsPatch.h"
#include "settings/EngineSettingsTab.h"
#include "settings/FormBindings.h"

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::settings {

class LabeledValue;

class MonitoringSettings : public EngineSettingsTab {
    Q_OBJECT
public:
    explicit MonitoringSettings(app::ModelView model, QWidget* parent = nullptr);
    ~MonitoringSettings() override;

    // The patch "Salvar no motor" sends.
    records::SettingsPatch patch() const;
    void save();

private:
    void refresh() override;
    void loadFields() override;
    void updateDependents();
    void updateSaveButton();
    // The sentence of the first server field whose value the engine could not bind, if any.
    std::optional<std::string> fieldProblem() const;

    const app::ModelView model_;
    FormGate gate_;
    std::optional<std::optional<records::EngineSettings>> seen_;

    std::unique_ptr<SliderBinding> minDur_;
    std::unique_ptr<CheckBinding> protectSlow_;
    std::unique_ptr<CheckBinding> recEnabled_;
    std::unique_ptr<CheckBinding> continuousEnabled_;
    std::unique_ptr<ComboBinding<double>> retentionHours_;
    std::unique_ptr<DoubleSpinBinding> continuousBudget_;
    std::unique_ptr<SliderBinding> preRoll_;
    std::unique_ptr<SliderBinding> postRoll_;
    std::unique_ptr<CheckBinding> smartClips_;
    std::unique_ptr<SliderBinding> minNet_;
    std::unique_ptr<SliderBinding> minPathNet_;
    std::unique_ptr<CheckBinding> recordNewStatic_;
    std::unique_ptr<CheckBinding> recordTransients_;
    std::unique_ptr<CheckBinding> lateStart_;
    std::unique_ptr<CheckBinding> lanMode_;
    std::unique_ptr<LineEditBinding> bindHost_;
    std::unique_ptr<IntegerSpinBinding> port_;

    QLabel* minDurLabel_;
    QLabel* preRollLabel_;
    QLabel* postRollLabel_;
    QLabel* minNetLabel_;
    QLabel* minPathNetLabel_;
    QWidget* minNetRow_;
    QWidget* minPathNetRow_;
    QLabel* bindHostProblem_;
    QLabel* portProblem_;
    QPushButton* saveButton_;
    // Shown instead of the value sections while a read key has read none of the values.
    QWidget* unreadNote_ = nullptr;
    std::vector<QWidget*> valueSections_;
};

} // namespace orvane::settings
