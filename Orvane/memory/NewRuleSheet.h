#pragma once
// The sheet "Nova regra nesta cena": a rule kind, a label and the parameters the kind needs, checked
// locally with one message at a time, then handed to the model's rule creation. It closes only when
// the engine accepted the rule; a refusal stays visible in red. It takes the model's memory
// operations, which create the rule, and the busy keys, which tell that a creation is under way.

#include "memory/NewRuleDraft.h"

#include <QDialog>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orvane::app {
struct BusyState;
class MemoryOperations;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class PaintedText;
class SelectableText;
} // namespace orvane::widgets

namespace orvane::memory {

class NewRuleSheet : public QDialog {
    Q_OBJECT
public:
    NewRuleSheet(const app::BusyState& busy, app::MemoryOperations& memory, std::string sceneID,
                 QWidget* parent = nullptr);

    const std::string& sceneID() const { return sceneID_; }
    const NewRuleDraft& draft() const { return draft_; }
    const std::optional<std::string>& engineError() const { return engineError_; }

    // Runs "Criar regra": nothing while a check fails.
    void create();

private:
    void refresh();
    // Makes the sheet exactly as tall as what it shows now needs at its width: a message or a group
    // of fields that goes leaves no empty band behind.
    void fitHeight();
    // Reads a number field with the current locale; NaN when it does not read.
    static double number(const QLineEdit* field);

    const app::BusyState& busy_;
    app::MemoryOperations& memory_;
    const std::string sceneID_;
    NewRuleDraft draft_;
    std::optional<std::string> engineError_;

    QComboBox* kind_;
    QLineEdit* label_;
    QWidget* blinkBox_;
    QLineEdit* period_;
    QCheckBox* restrict_;
    QWidget* zoneBox_;
    QLineEdit* x_;
    QLineEdit* y_;
    QLineEdit* radius_;
    QPlainTextEdit* note_;
    QWidget* messageRow_;
    widgets::PaintedText* messageIcon_;
    widgets::SelectableText* message_;
    QPushButton* cancel_;
    QPushButton* create_;
    platform::ObservationTracker* tracker_ = nullptr;
};

} // namespace orvane::memory
