#pragma once
// The mouse wheel scrolls pages; it never edits a value the operator is not working on.
//
// Sliders, combo boxes and spin boxes take the focus only by a click or Tab (Qt::StrongFocus), and
// a wheel turned over one of them goes to the widget behind it, so the page that holds it scrolls and
// the value stays as it was, unless the operator took the control: focused it by a click on it, Tab
// or its shortcut. A control that got the focus otherwise (a tab switch, a dialog opening, code,
// the control that had it disabled or hidden) is not taken until the operator clicks it. Scroll
// bars are left alone.
//
// An untaken control ignores the wheel and Qt hands the event up its parents. Qt does so only for a
// wheel event that came from the system: one sent by code stays with its receiver, so it scrolls
// nothing (and edits nothing).

#include <Qt>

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
    // Whether the operator took `widget` (the wheel then edits it while it has the focus).
    static bool taken(const QWidget* widget);
    // Whether focus that came for `reason` came from the operator's hand: a click, the Tab key, a
    // shortcut.
    static bool byOperator(Qt::FocusReason reason);
    // For a control whose change has wide effects: it takes the focus only from the operator's hand,
    // or back with its window after the operator took it. Focus that comes to it otherwise (the
    // control before it disabled, code) goes to `elsewhere`, which shows nothing for it.
    static void onlyByOperator(QWidget* control, QWidget* elsewhere);

private:
    static QObject* filter();
};

} // namespace orvane::widgets
