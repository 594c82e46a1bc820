#pragma once
// Fitting a window to the screen it opens on: the size it asks for and its minimum are kept to what
// the screen's available area holds once the window's frame is added, so its edges (and what lies
// along them) can always be reached.

#include <QMargins>
#include <QRect>
#include <QSize>

namespace orvane::shell::ScreenFit {

// The room a window of a frame of `frame` has inside `available`: `wanted`, shrunk where it does
// not fit. An empty `available` (no screen known) leaves `wanted` as it is.
QSize within(QSize wanted, const QRect& available, const QMargins& frame);

// Where the frame's top-left corner goes so that a window of `size` with that frame lies inside
// `available`, as close to `at` as it can.
QPoint keptInside(QPoint at, QSize size, const QRect& available, const QMargins& frame);

} // namespace orvane::shell::ScreenFit
