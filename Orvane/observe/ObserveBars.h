#pragma once
// The small pieces the observe screen's rows are made of: the rounded translucent bar behind the top
// bar, the bottom bar and the status strip; the on/off chip of the loadout; the row of readouts that
// keeps to the room it gets; and a push button that takes its label, symbol, look, enabled state and
// help from a transport rule.

#include "observe/TransportRules.h"
#include "widgets/RoundedFill.h"

#include <QAbstractButton>
#include <QColor>
#include <QPushButton>
#include <QWidget>
#include <vector>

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

// A row of readouts, side by side in the order added, `spacing` apart and centred on the row's
// height: those that have something to show (`setWanted`) while they fit the row's width. A readout
// that does not fit is left out whole, with those after it, instead of being drawn over another
// or cut; it comes back once there is room. The row may shrink to nothing.
class FittingRow : public QWidget {
public:
    explicit FittingRow(int spacing, QWidget* parent = nullptr);

    void add(QWidget* item);
    void setWanted(QWidget* item, bool wanted);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    struct Item {
        QWidget* widget;
        bool wanted = false;
    };
    std::vector<Item> items_;
    int spacing_;
};

// Applies a transport rule's button to `button`: label, symbol, prominent look, enabled, help and
// accessible name. Setting the same values again changes nothing.
// `forAWhile`: a disabled button is held back only while its own request runs (Marcar evento while
// its mark is sent), so that a focused one keeps the focus.
void applyButton(QPushButton& button, const TransportRules::Button& rule, bool forAWhile = false);

} // namespace orvane::observe
