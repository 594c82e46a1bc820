#include "widgets/FocusHandoff.h"

#include <QApplication>
#include <QEvent>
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != control_) {
            return false;
        }
        switch (event->type()) {
        case QEvent::Hide:
            // Sent while the control still holds the focus, before Qt moves it on.
            handOff();
            break;
        case QEvent::FocusOut:
            // Disabled some other way (or with a container): Qt has already moved the focus on.
            if ((!control_->isEnabled() || !control_->isVisible()) && target() != nullptr) {
                QTimer::singleShot(0, this, [this] { moveFromWhereQtPutIt(); });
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

    void moveFromWhereQtPutIt() {
        if (control_->isEnabled() && control_->isVisible()) {
            return;
        }
        QWidget* to = target();
        QWidget* now = QApplication::focusWidget();
        // Only what Qt did is undone: a focus the operator moved since, or one in another window, stays.
        if (to == nullptr || now == to || (now != nullptr && now->window() != control_->window())) {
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

void FocusHandoff::setEnabled(QWidget* control, bool enabled) {
    if (!enabled && control->isEnabled()) {
        if (Handoff* handoff = Handoff::of(control)) {
            handoff->handOff();
        }
    }
    control->setEnabled(enabled);
}

bool FocusHandoff::canTake(const QWidget* widget) {
    return widget != nullptr && widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) != 0;
}

} // namespace orvane::widgets
