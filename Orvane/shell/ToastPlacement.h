#pragma once
// Where the stack of toasts goes in its content area: in the trailing column, as low as it can sit
// without covering a control (a button, a field, a list of choices, a slider, a tab bar). The
// operator reads a toast and then acts, often on the control that mends what the toast reports, so
// that control stays in reach.

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace orvane::shell::ToastPlacement {

// Room kept between a toast and a control it sits beside.
inline constexpr int clearance = 6;

// The top of a stack `stackHeight` tall and `width` wide in an area of `area`, `inset` from its
// trailing and bottom edges (and at least `inset` below its top edge). Lowest of the places where it
// meets none of `controls` (rectangles in the area's coordinates); where every place meets some, the
// one that covers the least of them, the lowest of those when several cover as little.
int top(QSize area, int width, int stackHeight, int inset, const std::vector<QRect>& controls);

// The controls that `root` shows, as rectangles in its coordinates: each visible control below
// `root`, cut to what its scroll areas and parents let show, leaving out those below `skip` (the
// toast layer). A check box or a radio button counts as wide as its box and text.
std::vector<QRect> controlsIn(const QWidget* root, const QWidget* skip);

} // namespace orvane::shell::ToastPlacement
