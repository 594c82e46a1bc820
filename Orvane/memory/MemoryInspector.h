#pragma once
// The inspector column of the memory section: the rule selected in the memory screen's table, with
// its name (renamed in place), state, parameters, origin and times, the events that taught it, its
// use as context, its state picker and the confirmed forget. It keeps no copy of the rule: every
// refresh reads it from the model and every change goes through the model's rule operations.

#include <QWidget>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace orvane::app {
class CatalogOperations;
class LinkOperations;
class MemoryOperations;
struct MemoryState;
class NavigationOperations;
struct NavigationState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::records {
struct Pattern;
}
namespace orvane::widgets {
class Chip;
class ConfirmedChoice;
class EmptyHint;
class KeyValueRow;
class PaintedText;
class StatusDot;
} // namespace orvane::widgets

namespace orvane::memory {

class PatternRenameRow;

class MemoryInspector : public QWidget {
    Q_OBJECT
public:
    // The selected rule and the memory's rules and operations, the navigation that selects and opens,
    // the catalogue's events a rule names, and the link's access its rename row follows.
    struct Parts {
        app::LinkOperations& linkOps;
        const app::NavigationState& navigation;
        app::NavigationOperations& navigationOps;
        app::CatalogOperations& catalogOps;
        const app::MemoryState& memory;
        app::MemoryOperations& memoryOps;
    };

    explicit MemoryInspector(Parts model, QWidget* parent = nullptr);

    PatternRenameRow* renameRow() const { return renameRow_; }

private:
    void build(QWidget* detail);
    void refresh();
    void showRule(const records::Pattern& rule);
    void confirmForget(const records::Pattern& rule);

    const Parts model_;
    std::optional<std::string> shownID_;
    bool historyOpen_ = false;

    QStackedWidget* pages_;
    widgets::EmptyHint* hint_;
    widgets::PaintedText* title_;
    QVBoxLayout* renameSlot_;
    PatternRenameRow* renameRow_ = nullptr;
    widgets::StatusDot* stateDot_;
    widgets::PaintedText* stateText_;
    widgets::Chip* kindChip_;
    QWidget* paramsBlock_;
    QVBoxLayout* paramsColumn_;
    widgets::PaintedText* coordinatesNote_;
    widgets::PaintedText* periodNote_;
    widgets::KeyValueRow* origin_;
    widgets::KeyValueRow* created_;
    widgets::KeyValueRow* updated_;
    widgets::PaintedText* noEvidence_;
    QVBoxLayout* evidenceColumn_;
    widgets::PaintedText* contextUsage_;
    QCheckBox* contextToggle_;
    QWidget* contextNoteRow_;
    widgets::PaintedText* contextNote_;
    QComboBox* statePicker_;
    widgets::ConfirmedChoice* stateChoice_;
    QPushButton* showEvidence_;
    QPushButton* forget_;
    QWidget* historyBlock_;
    QToolButton* historyToggle_;
    QWidget* historyList_;
    QVBoxLayout* historyColumn_;
    platform::ObservationTracker* tracker_ = nullptr;
};

} // namespace orvane::memory
