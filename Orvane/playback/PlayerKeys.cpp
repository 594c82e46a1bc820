/*
 * Lets the keyboard drive playback while the focus rests on some other widget in scope. An event
 * filter on the whole application sees each key press before the focused widget does, drops those
 * out of scope or with modifiers, and asks usesKey whether that widget needs the key itself. What
 * remains goes to act, whose result decides the press: true consumes it, false lets it travel on
 * to the widget.
 */
#include "playback/PlayerKeys.h"

#include "widgets/ChoiceReading.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>

namespace orvane::playback {

// inScope must be callable, since the filter calls it unchecked; the actions may be left empty.
PlayerKeys::PlayerKeys(QWidget* owner, const QWidget* slider, std::function<bool(const QWidget*)> inScope,
                       Actions actions)
    : QObject(owner)
    , owner_(owner)
    , slider_(slider)
    , inScope_(std::move(inScope))
    , actions_(std::move(actions)) {
    // Qt drops the filter when this object is destroyed, at the latest with its parent, the owner.
    qApp->installEventFilter(this);
}

bool PlayerKeys::usesKey(const QWidget* focus, int key, const QWidget* slider) {
    // Whatever takes typing or moves inside itself by these keys.
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
        qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
        qobject_cast<const QComboBox*>(focus) || qobject_cast<const QAbstractItemView*>(focus) ||
        qobject_cast<const QTabBar*>(focus) || qobject_cast<const QMenu*>(focus)) {
        return true;
    }
    if (const auto* slider2 = qobject_cast<const QAbstractSlider*>(focus)) {
        // The clip's slider steps by its arrows and pages itself, and leaves Space to the player.
        return slider2 != slider || key != Qt::Key_Space;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(focus)) {
        if (key == Qt::Key_Space) {
            return true; // presses the button
        }
        // The buttons of a picker move among themselves by the arrows.
        return (key == Qt::Key_Left || key == Qt::Key_Right) &&
               (button->autoExclusive() || button->group() || widgets::isChoice(button));
    }
    return false;
}

bool PlayerKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    // Each press once, as it reaches the focus (it may climb to the parents after).
    QWidget* focus = QApplication::focusWidget();
    if (watched != focus || focus == nullptr || !owner_->isVisible() || !inScope_(focus)) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // Keypad keys carry KeypadModifier, so it is masked out; Shift+Right or Ctrl+Space still
    // passes through untouched.
    if (key.modifiers() & ~Qt::KeypadModifier) {
        return false;
    }
    if (usesKey(focus, key.key(), slider_)) {
        return false;
    }
    return act(key);
}

bool PlayerKeys::act(const QKeyEvent& key) {
    const bool mirrored = owner_->layoutDirection() == Qt::RightToLeft;
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (actions_.step) {
            // Mirrored layouts swap the arrows: Right gives true != true, hence -1, and Left gives
            // false != true, hence 1.
            actions_.step((key.key() == Qt::Key_Right) != mirrored ? 1 : -1);
        }
        // Consumed even without an action, so the focused widget never sees the key.
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (actions_.move) {
            actions_.move(key.key() == Qt::Key_PageUp ? 1.0 : -1.0);
        }
        return true;
    case Qt::Key_Space:
        if (actions_.togglePlay) {
            actions_.togglePlay();
        }
        return true;
    default:
        return false;
    }
}

} // namespace orvane::playback
