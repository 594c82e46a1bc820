#pragma once
// The small pieces the observe screen's rows are made of: the rounded translucent bar behind the top
// bar, the bottom bar and the status strip; the on/off chip of the loadout; and a push button that
// takes its label, symbol, look, enabled state and help from a transport rule.

#include "observe/TransportRules.h"
#include "widgets/RoundedFill.h"

#include <QAbstractButton>
#include <QColor>
#include <QPushButton>
#include <QWidget>

namespace orvane::observe {

// A rounded rectangle (radius 8) filled with `fill` at `opacity` and outlined with the theme's border.
class RoundedBar : public widgets::RoundedFill {
public:
    RoundedBar(const QColor& fill, qreal opacity, QWidget* parent = nullptr);
};

// The loadout's chip: its title in upper case, cyan on a faint cyan capsule while on, dim while off.
// A click flips it and reports the new state through `toggled`.
class HudChip : public QAbstractButton {
    Q_OBJECT
public:
    HudChip(const QString& title, const QString& help, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void accessibilityChanged();
    QString title_;
};

// Applies a transport rule's button to `button`: label, symbol, prominent look, enabled, help and
// accessible name. Setting the same values again changes nothing.
void applyButton(QPushButton& button, const TransportRules::Button& rule);

} // namespace orvane::observe
