#pragma once
// The memory section's screen, "Memória da cena": what one scene has learned. A header with the
// search and the "Nova regra…" and reload buttons, the scene picker and the tab picker, then the
// rules table with its count line, the reviewed examples or the scene context.
//
// Everything it shows or selects is model state (scene, tab, search, selected rule), so it survives
// leaving and coming back; the only state of its own is whether the new-rule sheet is open. It loads
// the memory when shown (a load that ends when the screen goes), on the reload button and on each
// choice of a scene.

#include "app-model/TaskHandle.h"
#include "memory/NewRuleSheet.h"
#include "records/SceneContext.h"
#include "records/SceneReviewItem.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace orvane::app {
struct BusyState;
class CatalogOperations;
class LinkOperations;
class MemoryOperations;
struct MemoryState;
class NavigationOperations;
struct NavigationState;
struct StationState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class EmptyHint;
class PaintedText;
class SegmentedPicker;
} // namespace orvane::widgets

namespace orvane::memory {

class PatternTableModel;

class MemoryView : public QWidget {
    Q_OBJECT
public:
    // The memory's scene, rules and operations, the station's sources and scenes it offers, the
    // navigation, the catalogue's events, the link's access and the busy keys its new-rule sheet reads.
    struct Parts {
        app::LinkOperations& linkOps;
        const app::NavigationState& navigation;
        app::NavigationOperations& navigationOps;
        app::CatalogOperations& catalogOps;
        const app::StationState& station;
        const app::MemoryState& memory;
        app::MemoryOperations& memoryOps;
        const app::BusyState& busyKeys;
    };

    explicit MemoryView(Parts model, QWidget* parent = nullptr);
    ~MemoryView() override;

    // The narrowest the "Estado" column of the rules table may be made.
    static constexpr int stateColumnMinimum = 100;

    QComboBox* scenePicker() const { return scenePicker_; }
    QTableView* rulesTable() const { return table_; }
    // The open new-rule sheet, if any.
    NewRuleSheet* newRuleSheet() const { return sheet_; }
    bool showsNewRule() const { return !sheet_.isNull(); }

    // The picker's choice of `value` (the empty value is "Nenhuma cena"): stores it and loads.
    void chooseScene(const std::string& value);
    // Opens the new-rule sheet for the memory scene.
    void openNewRule();
    // Starts a load of the memory.
    void reload();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildRulesPage(QWidget* page);
    void refresh();
    void refreshScenePicker();
    void refreshRules();
    void refreshReviews();
    void refreshContext();
    // Loads what the screen shows, for this showing.
    void load();
    void loadWhenEngineAnswers();

    const Parts model_;
    bool updating_ = false;

    QLineEdit* search_;
    QPushButton* newRule_;
    QToolButton* reload_;
    QComboBox* scenePicker_;
    widgets::SegmentedPicker* tabs_;
    QStackedWidget* pages_;
    QStackedWidget* rulesStack_;
    widgets::EmptyHint* rulesHint_;
    QTableView* table_;
    PatternTableModel* tableModel_;
    widgets::PaintedText* count_;
    QVBoxLayout* reviewsColumn_;
    QVBoxLayout* contextColumn_;
    // What the reviews and the context tab were last built from.
    std::optional<std::pair<std::vector<records::SceneReviewItem>, std::vector<std::string>>> shownReviews_;
    std::optional<std::optional<records::SceneContext>> shownContext_;
    bool contextReadOnly_ = false;
    QPointer<NewRuleSheet> sheet_;
    // The load tied to the current showing of the screen.
    app::TaskHandle showingLoad_;
    // The sources the screen found no scene among, while the engine answered, when it loaded again.
    std::optional<std::vector<std::string>> sceneSearchedIn_;
    // The last load of this showing was made while the engine did not answer.
    bool loadedWhileAway_ = false;
    platform::ObservationTracker* tracker_ = nullptr;
};

} // namespace orvane::memory
