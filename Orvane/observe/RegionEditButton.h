#pragma once
// The region button of the observe screen's loadout: "Áreas" with the number of the current scene's
// regions (`ObserveRules::areasCount`) opens the region editor; while it is open "Concluir" closes it
// (asking about unsaved edits).

#include <QWidget>
#include <optional>

class QPushButton;
class QToolButton;

namespace orvane::app {
class NavigationOperations;
class RegionEditingOperations;
struct RegionEditingState;
struct StationState;
} // namespace orvane::app
namespace orvane::widgets {
class PaintedText;
} // namespace orvane::widgets

namespace orvane::observe {

class RegionEditButton : public QWidget {
    Q_OBJECT

public:
    // The selected scene's regions, the region editor it opens and closes, and the navigation that
    // shows the scene.
    struct Parts {
        app::NavigationOperations& navigationOps;
        const app::StationState& station;
        const app::RegionEditingState& regionEditor;
        app::RegionEditingOperations& regionEditorOps;
    };

    explicit RegionEditButton(Parts model, QWidget* parent = nullptr);

    // Reads the model (inside the owner's observation scope).
    void refresh();

    QToolButton* areas() const { return areas_; }
    QPushButton* done() const { return done_; }
    widgets::PaintedText* badge() const { return badge_; }

private:
    const Parts model_;
    QToolButton* areas_;
    widgets::PaintedText* badge_;
    QPushButton* done_;
    std::optional<bool> iconFor_; // whether the icon drawn last was the enabled one
};

} // namespace orvane::observe
