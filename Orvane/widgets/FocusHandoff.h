#pragma once
// Where the keyboard focus goes when the control that holds it can hold it no more: a button that
// is held back while its request runs, one that hides once its work is done. Left alone, Qt moves
// the focus to the window's next Tab stop, which may lie in another column, or be rebuilt a moment
// later, or be nothing at all: a screen reader then speaks an unrelated control, or falls silent.
//
// A control given a neighbour hands the focus to it instead, the moment it hides or is disabled
// through `setEnabled` below (a neighbour that cannot take the focus either hands it on to its own
// neighbour). A control that is only held back for a while (`keep`) takes the focus back once it
// can, unless the focus moved on meanwhile; or keeps it, inert, while it is held back (`setEnabled`).

class QWidget;

namespace orvane::widgets {

class FocusHandoff {
public:
    FocusHandoff() = delete;

    // When `control` (or a widget inside it) has the focus and `control` hides or is disabled, the
    // focus goes to `neighbour`. Given again, the newest neighbour counts.
    static void handTo(QWidget* control, QWidget* neighbour);
    // As `handTo`; and once `control` is shown and enabled again, the focus comes back to it if it
    // is still where it was handed.
    static void keep(QWidget* control, QWidget* neighbour);

    // Enables or disables `control`. A focused control disabled through here hands the focus to its
    // neighbour first (Qt itself would move it to the next Tab stop), and a kept one takes it back
    // when enabled again.
    //
    // `forAWhile` tells a control held back only while its own request runs: one that has the focus
    // then keeps it, taking no press meanwhile (so the operator hears nothing move and a press on
    // what would be the neighbour cannot happen by mistake); it is disabled for real once the focus
    // leaves it.
    static void setEnabled(QWidget* control, bool enabled, bool forAWhile = false);
    // Whether `control` is held back while keeping the focus.
    static bool held(const QWidget* control);

    // Whether `widget` can take the keyboard focus now: shown, enabled and a Tab stop.
    static bool canTake(const QWidget* widget);
    // The first control inside `root`, in its reading order, that can take the focus now (none:
    // null).
    static QWidget* firstIn(QWidget* root);
    // Where the keys go in `window`: the application's focus widget while the window is active (or
    // no window is given), else the widget the window gives the focus back to once the operator
    // returns to it (another of the application's windows is in front).
    static QWidget* focusIn(const QWidget* window);
};

} // namespace orvane::widgets
