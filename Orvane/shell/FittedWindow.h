#pragma once
// A window (a dialog, a sheet) that takes the size its content asks for, but never more than the
// screen it is on holds, and stays wholly on that screen when it grows: content taller than the
// screen scrolls inside the window instead of running past the screen's edge.

class QScrollArea;
class QWidget;

namespace orvane::shell {

// Puts `content` (with its layout) into a scroll area that fills `window`, which has no layout of
// its own yet, and from then on sizes and keeps `window` as told above: when it is shown, when its
// screen changes and whenever the content's layout changes. Returns the scroll area.
QScrollArea* fitToScreen(QWidget* window, QWidget* content);

} // namespace orvane::shell
