#pragma once
// Keeps the keyboard focus where the operator is while a control there is disabled for a moment (a
// request under way). Qt hands the focus of a control it disables to the next control of the focus
// chain, and a scroll area then scrolls to show that one: the page jumps away from what was pressed,
// and the next key meant for the button lands on another control. Disabled through a FocusHold, the
// control hands the focus to the hold's widget instead (the part of the page it lies in, which shows
// nothing for it) and gets it back when it is enabled again, if the focus stayed there meanwhile.
//
// Main thread only; the holder outlives the hold (it is usually the widget that owns it).

#include <QPointer>
#include <QWidget>

namespace orvane::widgets {

class FocusHold {
public:
    explicit FocusHold(QWidget* holder);

    // `control->setEnabled(enabled)`, keeping the focus as told above.
    void setEnabled(QWidget* control, bool enabled);
    // Hands the focus to the holder when `control` (about to be hidden or deleted) holds it.
    void release(QWidget* control);

private:
    QWidget* holder_;
    QPointer<QWidget> returnTo_;
};

} // namespace orvane::widgets
