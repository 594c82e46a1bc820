#pragma once
// The editor of the engine-wide detection tuning: the five numbers and three switches of the model's
// `DetectionTuningDraft`, prepared here and sent together with "Aplicar". Each value shows whether
// the engine confirmed it, is confirming it, refused it or adjusted it; a short readout tells the
// engine's sky/ground separation.
//
// Two forms: with its heading, the controls in a 400-point scroll area and the three buttons on one
// row (the popover of the observe screen's loadout); without, inline, "Restaurar padrões" on its own
// line (the "Ajustes" page of the overview inspector). The view keeps no copy of the tuning: it
// edits the model's draft and calls the model's operations.

#include "app-model/DetectionTuningDraft.h"
#include "widgets/FocusHold.h"

#include <QWidget>
#include <map>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace orvane::app {
class LinkOperations;
struct LinkState;
class SettingsOperations;
struct SettingsState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::settings {

class SensitivityControl : public QWidget {
    Q_OBJECT
public:
    // The link, whose generation and access the controls follow, and the engine's settings with the
    // tuning draft it edits and sends.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::SettingsState& settings;
        app::SettingsOperations& settingsOps;
    };

    SensitivityControl(Parts model, bool showHeading, QWidget* parent = nullptr);

    bool showHeading() const { return showHeading_; }

    // The title and help text of each row.
    static QString title(app::DetectionNumeric value);
    static QString help(app::DetectionNumeric value);
    static QString title(app::DetectionSwitch value);
    static QString help(app::DetectionSwitch value);

    struct Preset {
        const char* label;
        int value;
    };
    static constexpr Preset presets[] = {{"Mais sensível", 20}, {"Padrão", 30}, {"Só o forte", 40}};

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct NumericRow {
        QWidget* row = nullptr;
        QLabel* stepperText = nullptr;
        QToolButton* minus = nullptr;
        QToolButton* plus = nullptr;
        QSlider* slider = nullptr;
        QLabel* status = nullptr;
    };
    struct SwitchRow {
        QCheckBox* toggle = nullptr;
        QLabel* status = nullptr;
    };

    QWidget* buildControls();
    QWidget* buildNumericRow(app::DetectionNumeric value);
    QWidget* buildSwitchRow(app::DetectionSwitch value);
    QWidget* buildFooter();
    void edit(app::DetectionNumeric value, double number);
    void refresh();

    const Parts model_;
    const bool showHeading_;
    std::map<app::DetectionNumeric, NumericRow> numericRows_;
    std::map<app::DetectionSwitch, SwitchRow> switchRows_;
    std::vector<QPushButton*> presetButtons_;
    QWidget* presetRow_ = nullptr;
    QLabel* groundNote_ = nullptr;
    QLabel* reserveNote_ = nullptr;
    QWidget* readout_ = nullptr;
    QToolButton* readoutToggle_ = nullptr;
    QWidget* readoutBody_ = nullptr;
    QLabel* countLine_ = nullptr;
    QLabel* modeLine_ = nullptr;
    QLabel* reasonLine_ = nullptr;
    QLabel* footerNote_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* discard_ = nullptr;
    QPushButton* apply_ = nullptr;
    platform::ObservationTracker* tracker_ = nullptr;
    // A focused control disabled by Qt alone would hand the focus to the next enabled one, which the
    // scroll area then scrolls into view (the readout at the bottom, while the link is down): the
    // editor holds the focus in place instead and gives it back once the control is enabled again.
    widgets::FocusHold focusHold_{this};
};

} // namespace orvane::settings
