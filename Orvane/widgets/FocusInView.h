#pragma once
// The control that has the keyboard focus is kept in view: whenever the focus moves, each scroll
// area around the new focus scrolls, as little as it must, so that the control shows with its ring
// (Qt does so only for a Tab press handled by the scroll area itself, and never for a focus a
// screen places or a window's own Tab order hands on).

class QWidget;

namespace orvane::widgets {

class FocusInView {
public:
    FocusInView() = delete;

    // From now on, for every window of the application (once; later calls do nothing).
    static void install();
    // `part` takes the focus only to keep it for a moment (see FocusHold): it is never scrolled to,
    // so the page stays where the operator had it.
    static void leaveInPlace(QWidget* part);
};

} // namespace orvane::widgets
