#pragma once
// The mouse wheel scrolls pages; it never edits a value the operator is not working on.
//
// Sliders, combo boxes and spin boxes take the focus only by a click or Tab (Qt::StrongFocus), and
// a wheel turned over one of them while it does not have the focus goes to the widget behind it,
// so the page that holds it scrolls and the value stays as it was. Scroll bars are left alone.

class QObject;
class QWidget;

namespace orvane::widgets {

class WheelGuard {
public:
    // Guards `widget` when it is a value control (slider, combo box, spin box); does nothing
    // otherwise. Guarding twice is harmless.
    static void guard(QWidget* widget);
    // Whether `widget` is a control the guard applies to.
    static bool applies(const QWidget* widget);

private:
    static QObject* filter();
};

} // namespace orvane::widgets
