#include "widgets/FocusHold.h"

#include "widgets/FocusInView.h"

namespace orvane::widgets {

namespace {

// The control that has the focus in its window, whether the window is active or not (a sheet over
// it may be): the one that gets it back when the window does.
bool focusInside(QWidget* control) {
    QWidget* focused = control->window()->focusWidget();
    return focused != nullptr && (focused == control || control->isAncestorOf(focused));
}

} // namespace

FocusHold::FocusHold(QWidget* holder)
    : holder_(holder) {
    FocusInView::leaveInPlace(holder);
}

void FocusHold::release(QWidget* control) {
    if (control != nullptr && control != holder_ && focusInside(control)) {
        holder_->setFocus(Qt::OtherFocusReason);
    }
}

void FocusHold::setEnabled(QWidget* control, bool enabled) {
    if (!enabled && control->isEnabled() && focusInside(control)) {
        returnTo_ = control;
        release(control);
    }
    control->setEnabled(enabled);
    if (enabled && returnTo_ == control && control->isEnabled() && control->isVisible() &&
        control->window()->focusWidget() == holder_) {
        returnTo_.clear();
        control->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace orvane::widgets
