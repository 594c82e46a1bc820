#pragma once
// The floating panel of the region editor: what the regions mean, the two modes (adjusting the
// regions of the scene, drawing a new one with its kind, name and points), the list of the scene's
// regions with their switches, and the buttons that save, undo, go back or close the editor.
//
// It keeps no state: its owner hands it what it reads of the model as `Inputs`; every button calls a
// region operation of the model.

#include "app-model/RegionEditSession.h"
#include "records/SceneRegion.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvane::app {
class RegionEditingOperations;
struct RegionEditingState;
class StationOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::widgets {
class ActivitySpinner;
class PaintedText;
class PlainSymbolButton;
class SegmentedPicker;
} // namespace orvane::widgets

namespace orvane::regions {

class RegionRow;
class RegionSwatch;

class RegionEditorPanel : public QWidget {
    Q_OBJECT

public:
    // The scene's regions and their saving, and the region editor's session and operations; its rows
    // take a part of these.
    struct Parts {
        const app::StationState& station;
        app::StationOperations& stationOps;
        const app::RegionEditingState& regionEditor;
        app::RegionEditingOperations& regionEditorOps;
    };

    struct Inputs {
        std::optional<std::string> sceneID;
        // The scene's label (its id when it has none) and regions version, when the scene is known.
        std::optional<std::string> sceneCaption;
        std::vector<records::SceneRegion> regions;
        std::optional<app::EditablePolygon> selected;
        bool undoAvailable = false;
        bool drawingNew = false;
        std::string kind = "sky";
        std::string label;
        int draftPoints = 0;
        bool draftClosed = false;
        bool saving = false;
        bool loading = false;
        bool canSaveDraft = false;
        bool canSaveEdits = false;
        bool operator==(const Inputs&) const = default;
    };

    static constexpr int panelWidth = 320;
    // The list's height before it scrolls, when there is room for it.
    static constexpr int listLimit = 170;

    explicit RegionEditorPanel(Parts model, QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    // Sizes the list for at most `availableHeight` of panel and answers the panel's height at its
    // width: its content's, never less than every text and control needs (only the list shrinks).
    int fit(int availableHeight);

    // After a mouse click on any of the panel's buttons (or a key press on one that went away with
    // it), once the click has done its work.
    std::function<void()> onButtonUsed;
    // After a row's "Ajustar" chose its area.
    std::function<void()> onAreaChosen;

    // The summary of the polygon being drawn.
    static QString draftText(int points, bool closed);

    // The editor's inputs read from the model (inside an observation scope they subscribe).
    static Inputs read(const Parts& model);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildDrawingBlock();
    QWidget* buildAdjustingBlock();
    void refreshRows();
    void handKeysBack(QWidget* root);

    const Parts model_;
    Inputs inputs_;

    widgets::PaintedText* sceneCaption_;
    widgets::PaintedText* instruction_;
    QWidget* drawingBlock_;
    QWidget* adjustingBlock_;

    widgets::SegmentedPicker* kindPicker_;
    widgets::PaintedText* kindHelp_;
    QLineEdit* newName_;
    widgets::PaintedText* draftSummary_;
    QPushButton* closeDraft_;
    QPushButton* undoPoint_;
    QPushButton* saveDraft_;
    widgets::ActivitySpinner* draftSaving_;

    QWidget* selectedRow_;
    RegionSwatch* selectedSwatch_;
    widgets::PaintedText* selectedCaption_;
    widgets::PlainSymbolButton* undoEdit_;
    QLineEdit* selectedName_;
    widgets::PaintedText* noSelection_;
    QPushButton* saveEdits_;
    widgets::ActivitySpinner* editsSaving_;

    widgets::PaintedText* listHeader_;
    widgets::ActivitySpinner* loading_;
    QScrollArea* listScroll_;
    QWidget* listBody_;
    QVBoxLayout* listColumn_;
    std::vector<RegionRow*> rows_;
    int listHeight_ = 0;
    widgets::PaintedText* emptyList_;
};

} // namespace orvane::regions
