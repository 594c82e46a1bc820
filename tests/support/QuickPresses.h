#pragma once
// Presses as quick as a hand makes them: every press and release is posted at once, so all of them
// reach the widget before the refresh the first one causes (nothing is handled in between), as
// when the screen has not yet shown the operation under way.

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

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

} // namespace orvane::testing
