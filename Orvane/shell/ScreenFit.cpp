/*
 * Clamps a window's size and position, frame included, to a screen's available area.
 */
#include "shell/ScreenFit.h"

#include <algorithm>

namespace orvane::shell::ScreenFit {

QSize within(QSize wanted, const QRect& available, const QMargins& frame) {
    if (available.isEmpty()) {
        return wanted;
    }
    const QSize room = available.marginsRemoved(frame).size();
    // An area 800 wide with side margins of 10 each leaves 780, so a wanted 1000 becomes 780. The
    // lower bound of 1 covers a frame larger than the area.
    return {std::max(1, std::min(wanted.width(), room.width())),
            std::max(1, std::min(wanted.height(), room.height()))};
}

QPoint keptInside(QPoint at, QSize size, const QRect& available, const QMargins& frame) {
    if (available.isEmpty()) {
        return at;
    }
    const QSize outer = size.grownBy(frame);
    // QRect::right() is left + width - 1, hence the + 1. For a window wider than the area the
    // outer max makes both clamp bounds equal to left, since std::clamp needs them in order.
    const int right = std::max(available.left(), available.right() + 1 - outer.width());
    const int bottom = std::max(available.top(), available.bottom() + 1 - outer.height());
    return {std::clamp(at.x(), available.left(), right), std::clamp(at.y(), available.top(), bottom)};
}

} // namespace orvane::shell::ScreenFit
