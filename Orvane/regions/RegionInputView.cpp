#include "regions/RegionInputView.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace orvane::regions {

RegionInputView::RegionInputView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("regionInput"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // It takes the keyboard for the editor: assistive technology names what it edits.
    setAccessibleName(QStringLiteral("Edição das regiões sobre a imagem"));
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

std::optional<RegionInputView::Key> RegionInputView::map(const QKeyEvent& event) {
    // Ctrl+Z, with or without Shift, undoes (there is no redo).
    if ((event.modifiers() & Qt::ControlModifier) && event.key() == Qt::Key_Z) {
        return Key::undo;
    }
    // The keyboard's way through the editor: arrows (Shift for bigger steps), Space and the page
    // keys, with no other modifier (Ctrl or Alt with them belong to the window).
    const Qt::KeyboardModifiers others = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (others == Qt::NoModifier) {
        switch (event.key()) {
        case Qt::Key_Left:
            return Key::left;
        case Qt::Key_Right:
            return Key::right;
        case Qt::Key_Up:
            return Key::up;
        case Qt::Key_Down:
            return Key::down;
        case Qt::Key_Space:
            return Key::space;
        case Qt::Key_PageDown:
            return Key::nextPoint;
        case Qt::Key_PageUp:
            return Key::previousPoint;
        default:
            break;
        }
    }
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key::enter;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return Key::del;
    case Qt::Key_Escape:
        return Key::escape;
    default:
        return std::nullopt;
    }
}

bool RegionInputView::event(QEvent* event) {
    // The editor's keys win over the window's shortcuts while the editor has the focus.
    if (event->type() == QEvent::ShortcutOverride && map(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void RegionInputView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Takes the keyboard on the next turn, so the keys work without a click first.
    QPointer<RegionInputView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible() && self->window()) {
            self->setFocus(Qt::OtherFocusReason);
        }
    });
}

void RegionInputView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (onClick) {
        onClick(event->position(), 1);
    }
    event->accept();
}

void RegionInputView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (onClick) {
        onClick(event->position(), 2);
    }
    event->accept();
}

void RegionInputView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        if (onDrag) {
            onDrag(event->position());
        }
    } else if (onMove) {
        onMove(event->position());
    }
    event->accept();
}

void RegionInputView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onDragEnd) {
        onDragEnd();
    }
    event->accept();
}

void RegionInputView::leaveEvent(QEvent* event) {
    if (onMove) {
        onMove(std::nullopt);
    }
    QWidget::leaveEvent(event);
}

void RegionInputView::keyPressEvent(QKeyEvent* event) {
    const std::optional<Key> key = map(*event);
    if (!key) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (onKey) {
        onKey(*key, (event->modifiers() & Qt::ShiftModifier) != 0);
    }
    event->accept();
}

} // namespace orvane::regions
