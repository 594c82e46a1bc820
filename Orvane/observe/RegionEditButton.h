#pragma once
// The region button of the observe screen's loadout: "Áreas" with the number of the current scene's
// regions (`ObserveRules::areasCount`) opens the region editor; while it is open "Concluir" closes it
// (asking about unsaved edits).

#include "app-model/ModelView.h"

#include <QWidget>
#include <optional>

class QPushButton;
class QToolButton;

namespace orvane::widgets {
class PaintedText;
} // namespace orvane::widgets

namespace orvane::observe {

class RegionEditButton : public QWidget {
    Q_OBJECT

public:
    explicit RegionEditButton(app::ModelView model, QWidget* parent = nullptr);

    // Reads the model (inside the owner's observation scope).
    void refresh();

    QToolButton* areas() const { return areas_; }
    QPushButton* done() const { return done_; }
    widgets::PaintedText* badge() const { return badge_; }

private:
    const app::ModelView model_;
    QToolButton* areas_;
    widgets::PaintedText* badge_;
    QPushButton* done_;
    std::optional<bool> iconFor_; // whether the icon drawn last was the enabled one
};

} // namespace orvane::observe
