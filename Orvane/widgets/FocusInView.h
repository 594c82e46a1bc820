#pragma once
// Keeps the control that has the keyboard focus in sight. Whenever the focus moves to a widget
// inside a scroll area (by Tab, a shortcut, or from code after an action), each scroll area around
// it scrolls just enough to show it, with a small margin, so the focus ring is always on screen.
// A click moves nothing: what the pointer reached is already in view.

namespace orvane::widgets::FocusInView {

// Watches the focus of the whole application from now on; further calls do nothing.
void install();

} // namespace orvane::widgets::FocusInView
