#pragma once
// What the window shows of a widget now: its part of the window as last painted into the window's
// backing store, not a fresh rendering, so a test can tell whether partial repaints left the screen
// as a whole repaint would.

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace orvane::testing {

inline QImage shownPixels(const QWidget& widget) {
    const QWidget* window = widget.window();
    const QPoint at = widget.mapTo(window, QPoint());
    const QPixmap all = window->screen()->grabWindow(window->winId());
    return all.copy(QRect(at * all.devicePixelRatio(), widget.size() * all.devicePixelRatio())).toImage();
}

} // namespace orvane::testing
