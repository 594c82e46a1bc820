#include "widgets/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace orvane::widgets {

namespace {

// Hands a wheel event that reached an unfocused value control to the widgets behind it, each in its
// own coordinates, until one takes it (a scroll area's viewport) or the window is reached. Qt does
// not pass on a wheel event it did not get from the system, so the filter walks up itself.
class WheelFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->hasFocus()) {
            return false;
        }
        auto* wheel = static_cast<QWheelEvent*>(event);
        QPointF position = wheel->position();
        for (QWidget* behind = widget; !behind->isWindow() && behind->parentWidget() != nullptr;) {
            position += behind->pos();
            behind = behind->parentWidget();
            QWheelEvent passed(position, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                               wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                               wheel->source(), wheel->pointingDevice());
            QCoreApplication::sendEvent(behind, &passed);
            if (passed.isAccepted()) {
                break;
            }
        }
        return true;
    }
};

} // namespace

bool WheelGuard::applies(const QWidget* widget) {
    // A scroll bar is how a page scrolls: it always takes the wheel.
    if (qobject_cast<const QScrollBar*>(widget) != nullptr) {
        return false;
    }
    return qobject_cast<const QAbstractSlider*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

void WheelGuard::guard(QWidget* widget) {
    if (widget == nullptr || !applies(widget)) {
        return;
    }
    if (widget->focusPolicy() == Qt::WheelFocus || widget->focusPolicy() == Qt::StrongFocus) {
        widget->setFocusPolicy(Qt::StrongFocus);
    }
    widget->removeEventFilter(filter());
    widget->installEventFilter(filter());
}

QObject* WheelGuard::filter() {
    static WheelFilter* const shared = new WheelFilter(QCoreApplication::instance());
    return shared;
}

} // namespace orvane::widgets
