#pragma once
// Presses as quick as a hand makes them: every press and release is posted at once, so all of them
// reach the widget before the refresh the first one causes (nothing is handled in between), as
// when the screen has not yet shown the operation under way.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace orvane::testing {

inline void postClicks(QWidget* widget, int count, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint point = at.isNull() ? widget->rect().center() : at;
    for (int i = 0; i < count; ++i) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
            QCoreApplication::postEvent(widget, new QMouseEvent(type, QPointF(point),
                                                                QPointF(widget->mapToGlobal(point)), button,
                                                                held, Qt::NoModifier));
        }
    }
}

// A click of the mouse at `at` (in the coordinates of the top-level `window`) whose events carry `timestamp`
// (milliseconds), handed to Qt as the window system hands a real mouse's: it lands on whatever is
// under the pointer at that moment, and a second click within the double-click interval of the
// first is a double click. Whatever the test does between two of these lands between the clicks.
inline void timedClick(QWidget* window, QPoint at, int timestamp) {
    QWindow* handle = window->windowHandle();
    const QPointF global = handle->mapToGlobal(at);
    qt_handleMouseEvent(handle, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                        Qt::NoModifier, timestamp);
    qt_handleMouseEvent(handle, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                        Qt::NoModifier, timestamp + 1);
    QCoreApplication::processEvents();
}

// A key pressed and let go on the control with the focus in the top-level `window`, its events
// carrying `timestamp` (milliseconds), handed to the window as the window system hands a real key's.
inline void timedKey(QWidget* window, Qt::Key key, int timestamp, const QString& text = QString()) {
    QWindow* handle = window->windowHandle();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    press.setTimestamp(quint64(timestamp));
    QCoreApplication::sendEvent(handle, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    release.setTimestamp(quint64(timestamp) + 1);
    QCoreApplication::sendEvent(handle, &release);
    QCoreApplication::processEvents();
}

} // namespace orvane::testing
