#pragma once
// Where the keyboard focus goes when the control that holds it can hold it no more: a button that
// is held back while its request runs, one that hides once its work is done. Left alone, Qt moves
// the focus to the window's next Tab stop, which may lie in another column, or be rebuilt a moment
// later, or be nothing at all: a screen reader then speaks an unrelated control, or falls silent.
//
// A control given a neighbour hands the focus to it instead, the moment it hides or is disabled
// through `setEnabled` below (a neighbour that cannot take the focus either hands it on to its own
// neighbour). A control that is only held back for a while (`keep`) takes the focus back once it
// can, unless the focus moved on meanwhile.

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
    static void setEnabled(QWidget* control, bool enabled);

    // Whether `widget` can take the keyboard focus now: shown, enabled and a Tab stop.
    static bool canTake(const QWidget* widget);
};

} // namespace orvane::widgets
