#include "widgets/FocusHandoff.h"

#include "widgets/ReadingOrder.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace orvane::widgets {

namespace {

constexpr const char* handoffName = "focusHandoff";

bool holdsFocus(const QWidget* control) {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == control || control->isAncestorOf(focus));
}

// The rule a control was given, kept as a child of the control so that it goes with it.
class Handoff final : public QObject {
public:
    explicit Handoff(QWidget* control)
        : QObject(control)
        , control_(control) {
        setObjectName(QString::fromLatin1(handoffName));
        control->installEventFilter(this);
    }

    static Handoff* of(const QWidget* control) {
        return control == nullptr ? nullptr
                                  : control->findChild<Handoff*>(QString::fromLatin1(handoffName),
                                                                 Qt::FindDirectChildrenOnly);
    }

    void set(QWidget* neighbour, bool comesBack) {
        neighbour_ = neighbour;
        comesBack_ = comesBack;
    }

    // Hands the focus on, if the control holds it; true when it went somewhere.
    bool handOff() {
        if (!holdsFocus(control_)) {
            return false;
        }
        QWidget* to = target();
        if (to == nullptr) {
            return false;
        }
        to->setFocus(Qt::OtherFocusReason);
        if (comesBack_) {
            park(to);
        }
        return true;
    }

    bool held() const { return held_; }

    // Held back while it keeps the focus: enabled, and deaf to presses.
    void hold(bool held) { held_ = held; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != control_) {
            return false;
        }
        if (held_ && swallowed(*event)) {
            return true;
        }
        switch (event->type()) {
        case QEvent::Hide:
            // Sent while the control still holds the focus, before Qt moves it on.
            handOff();
            break;
        case QEvent::FocusOut:
            if (held_) {
                // Held back: without the focus it is simply disabled, until it is enabled again.
                held_ = false;
                control_->setEnabled(false);
                break;
            }
            // Disabled some other way (or with a container): Qt has already moved the focus on,
            // to the widget that has it now.
            if (!control_->isEnabled() || !control_->isVisible()) {
                QWidget* to = target();
                QPointer<QWidget> qtChoice = QApplication::focusWidget();
                if (to != nullptr && qtChoice != to) {
                    QTimer::singleShot(0, this, [this, qtChoice] { moveFromWhereQtPutIt(qtChoice); });
                }
            }
            break;
        case QEvent::EnabledChange:
        case QEvent::Show:
            if (parkedOn_) {
                QTimer::singleShot(0, this, [this] { comeBack(); });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The first of the neighbours, along their own rules, that can take the focus now.
    QWidget* target() const {
        QWidget* candidate = neighbour_;
        // A chain of neighbours ends at the first that takes the focus, or where it runs out.
        for (int hops = 0; candidate != nullptr && hops < 8; ++hops) {
            if (FocusHandoff::canTake(candidate)) {
                return candidate;
            }
            const Handoff* next = of(candidate);
            candidate = next != nullptr ? next->neighbour_.data() : nullptr;
        }
        return nullptr;
    }

    static bool swallowed(const QEvent& event) {
        switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            switch (static_cast<const QKeyEvent&>(event).key()) {
            case Qt::Key_Space:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Select:
                return true;
            default:
                return false;
            }
        default:
            return false;
        }
    }

    void moveFromWhereQtPutIt(const QPointer<QWidget>& qtChoice) {
        if (control_->isEnabled() && control_->isVisible()) {
            return;
        }
        QWidget* to = target();
        // Only what Qt did is undone: a focus the operator moved since stays where it is.
        if (to == nullptr || QApplication::focusWidget() != qtChoice) {
            return;
        }
        to->setFocus(Qt::OtherFocusReason);
        if (comesBack_) {
            park(to);
        }
    }

    void park(QWidget* on) {
        parkedOn_ = on;
        QObject::disconnect(watch_);
        // Any later move of the focus (the operator's Tab, a click) ends the wait.
        watch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now != parkedOn_) {
                unpark();
            }
        });
    }

    void unpark() {
        parkedOn_ = nullptr;
        QObject::disconnect(watch_);
    }

    void comeBack() {
        if (!parkedOn_ || !FocusHandoff::canTake(control_)) {
            return;
        }
        const bool stillThere = QApplication::focusWidget() == parkedOn_;
        unpark();
        if (stillThere) {
            control_->setFocus(Qt::OtherFocusReason);
        }
    }

    QWidget* const control_;
    QPointer<QWidget> neighbour_;
    bool comesBack_ = false;
    QPointer<QWidget> parkedOn_;
    QMetaObject::Connection watch_;
    bool held_ = false;
};

Handoff* handoffFor(QWidget* control) {
    Handoff* handoff = Handoff::of(control);
    return handoff != nullptr ? handoff : new Handoff(control);
}

} // namespace

void FocusHandoff::handTo(QWidget* control, QWidget* neighbour) {
    handoffFor(control)->set(neighbour, false);
}

void FocusHandoff::keep(QWidget* control, QWidget* neighbour) {
    handoffFor(control)->set(neighbour, true);
}

void FocusHandoff::setEnabled(QWidget* control, bool enabled, bool forAWhile) {
    Handoff* handoff = Handoff::of(control);
    if (!enabled && forAWhile && (control->hasFocus() || (handoff != nullptr && handoff->held()))) {
        handoffFor(control)->hold(true);
        control->setEnabled(true);
        return;
    }
    if (handoff != nullptr) {
        handoff->hold(false);
    }
    if (!enabled && control->isEnabled() && handoff != nullptr) {
        handoff->handOff();
    }
    control->setEnabled(enabled);
}

bool FocusHandoff::held(const QWidget* control) {
    const Handoff* handoff = Handoff::of(control);
    return handoff != nullptr && handoff->held();
}

bool FocusHandoff::canTake(const QWidget* widget) {
    return widget != nullptr && widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) != 0;
}

QWidget* FocusHandoff::focusIn(const QWidget* window) {
    return window != nullptr && !window->isActiveWindow() ? window->focusWidget()
                                                          : QApplication::focusWidget();
}

QWidget* FocusHandoff::firstIn(QWidget* root) {
    for (QWidget* stop : ReadingOrder::of(root)) {
        if (canTake(stop)) {
            return stop;
        }
    }
    return nullptr;
}

} // namespace orvane::widgets
