#include "widgets/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace orvane::widgets {

namespace {

// Set on a control the operator took by a click, Tab or its shortcut; cleared when it loses the focus.
constexpr const char* takenProperty = "orvaneWheelTaken";

void markWheelTaken(QWidget* widget, bool taken) {
    widget->setProperty(takenProperty, taken);
}

// The control that lost the focus last. Qt moves the focus "as Tab does" (with the Tab reason) when
// the control that had it is disabled or hidden, and that is none of the operator's doing: such a
// move leaves from a control that is no longer enabled and shown.
class FocusWatch : public QObject {
public:
    using QObject::QObject;

    bool fellThrough() const { return !left_ || !left_->isEnabled() || !left_->isVisible(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut && watched->isWidgetType()) {
            left_ = static_cast<QWidget*>(watched);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> left_;
};

FocusWatch* focusWatch() {
    static FocusWatch* const watch = [] {
        auto* made = new FocusWatch(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(made);
        return made;
    }();
    return watch;
}

bool fromOperator(Qt::FocusReason reason) {
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        return !focusWatch()->fellThrough();
    default:
        return false;
    }
}

// Whether focus leaving for `reason` leaves only for a moment: to another window or a popup.
bool passingAway(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
           QApplication::activePopupWidget() != nullptr;
}

// Leaves a wheel event that reached an unfocused value control unhandled: Qt then offers it to the
// widgets behind it, each in its own coordinates, until one takes it (a scroll area's viewport) or the
// window is reached.
class WheelFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) {
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A click on the control is the operator taking it, focused already or not.
            markWheelTaken(widget, true);
            return false;
        case QEvent::FocusIn:
            if (fromOperator(static_cast<QFocusEvent*>(event)->reason())) {
                markWheelTaken(widget, true);
            }
            return false;
        case QEvent::FocusOut:
            // Only the focus going to another control ends the taking: not another window or a
            // popup (the combo box's own list) coming and going.
            if (!passingAway(static_cast<QFocusEvent*>(event)->reason())) {
                markWheelTaken(widget, false);
            }
            return false;
        case QEvent::Wheel:
            break;
        default:
            return false;
        }
        if (widget->hasFocus() && WheelGuard::taken(widget)) {
            return false;
        }
        event->ignore();
        return true;
    }
};

// Sends focus that did not come from the operator's hand on to another widget.
class OperatorFocusOnly : public QObject {
public:
    OperatorFocusOnly(QWidget* control, QWidget* elsewhere)
        : QObject(control)
        , elsewhere_(elsewhere) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            taken_ = true;
        } else if (event->type() == QEvent::FocusOut) {
            taken_ = taken_ && passingAway(static_cast<QFocusEvent*>(event)->reason());
        } else if (event->type() == QEvent::FocusIn) {
            if (fromOperator(static_cast<QFocusEvent*>(event)->reason())) {
                taken_ = true;
            } else if (!taken_ && elsewhere_ && elsewhere_->isEnabled()) {
                elsewhere_->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> elsewhere_;
    bool taken_ = false;
};

} // namespace

bool WheelGuard::byOperator(Qt::FocusReason reason) {
    return fromOperator(reason);
}

void WheelGuard::onlyByOperator(QWidget* control, QWidget* elsewhere) {
    focusWatch();
    control->installEventFilter(new OperatorFocusOnly(control, elsewhere));
}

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
    focusWatch();
    widget->removeEventFilter(filter());
    widget->installEventFilter(filter());
}

bool WheelGuard::taken(const QWidget* widget) {
    return widget->property(takenProperty).toBool();
}

QObject* WheelGuard::filter() {
    static WheelFilter* const shared = new WheelFilter(QCoreApplication::instance());
    return shared;
}

} // namespace orvane::widgets
