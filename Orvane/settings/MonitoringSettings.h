#pragma once
// The "Monitoramento" tab: how long a track must last, which detections earn a video clip, the
// camera's continuous history and the engine's network listener. Seventeen values, loaded from the
// model's engine settings and saved as one patch of the recording, detection and server sections.
//
// The form belongs to one endpoint generation: a renewed connection or another processor puts it
// back to its initial values, and "Salvar no motor" is enabled only once the settings were read from
// the engine in use, so that no other processor's values are written to it. A section the engine
// did not send is named above the form, whose values for it are saved as shown.

#include "records/EngineSettings.h"
#include "records/Provider.h"
#include "records/RawObject.h"
#include "records/SettingsPatch.h"
#include "settings/EngineSections.h"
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
    explicit MonitoringSettings(Parts model, QWidget* parent = nullptr);
    ~MonitoringSettings() override;

    // The patch "Salvar no motor" sends.
    records::SettingsPatch patch() const;
    void save();
    bool hasEdits() const override;

private:
    void refresh() override;
    void loadFields(bool keepEdits) override;
    void updateDependents();
    void updateSaveButton();
    // The sentence of the first server field whose value the engine could not bind, if any.
    std::optional<std::string> fieldProblem() const;

    const Parts model_;
    FormGate gate_;
    std::optional<std::optional<records::EngineSettings>> seen_;

    // Every field of the tab; the ones below are those its dependents read.
    EngineForm form_;
    SliderBinding* minDur_;
    CheckBinding* recEnabled_;
    CheckBinding* continuousEnabled_;
    ComboBinding<double>* retentionHours_;
    DoubleSpinBinding* continuousBudget_;
    SliderBinding* preRoll_;
    SliderBinding* postRoll_;
    CheckBinding* smartClips_;
    SliderBinding* minNet_;
    SliderBinding* minPathNet_;
    CheckBinding* recordNewStatic_;
    CheckBinding* recordTransients_;
    CheckBinding* lateStart_;
    LineEditBinding* bindHost_;
    IntegerSpinBinding* port_;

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
    // Says which sections the engine did not send.
    QWidget* absentSection_ = nullptr;
    QLabel* absentNote_ = nullptr;
    std::vector<QWidget*> valueSections_;
};

} // namespace orvane::settings
