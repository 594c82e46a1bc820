#pragma once
// The application's look, set once at start: Qt's Fusion style with the dark palette, dark-theme
// check boxes whose unchecked box stays plainly visible, one focus mark (FocusRing) on every control
// that has the keyboard focus and on the current row of a list or table (in place of the accent
// outline the base style gives a focused control as it gives a default button), checkable buttons
// with a disclosure arrow read as expanders (ExpanderReading), combo boxes whose long choices are
// cut with "…" and read whole in their tooltip, and the wheel guard on every value control (see
// WheelGuard); Tab goes through every window in reading order (see ReadingOrder), the focused
// control is scrolled into view (see FocusInView), and assistive technology reads the painted
// views (see AccessibleView).

#include <QProxyStyle>

class QComboBox;

namespace orvane::widgets {

class AppStyle : public QProxyStyle {
    Q_OBJECT

public:
    AppStyle();

    // Sets the style, the dark palette, the type scale, the reading-order Tab and the painted views'
    // accessible interfaces on the running application.
    static void apply();
    // Whether `combo`'s tooltip is the one the style gives every combo box: its chosen entry, as
    // it was when last set (a list refilled with its signals blocked leaves it behind).
    static bool tipFollowsChoice(const QComboBox* combo);

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    // A combo box's shown choice is cut with "…" where it does not fit; its tooltip then holds it whole.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    // The dark theme's check box: an outlined box while unchecked, a cyan one with a tick while
    // checked, a dash for the partial state, all of it dimmed while disabled.
    static void drawCheckBox(const QStyleOption* option, QPainter* painter);
};

} // namespace orvane::widgets
