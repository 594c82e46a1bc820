/*
 * Keeps a transparent child widget the size of its parent and shows it only while it has something
 * to cover. A resize of the parent arrives through the event filter and sets the geometry; the
 * layer's own resize event then calls `relayout`, as does a child's layout request. `cover` turns
 * a region into the mask and the visibility.
 */
#include "shell/ParentCoverLayer.h"

#include <QEvent>
#include <QResizeEvent>

namespace orvane::shell {

ParentCoverLayer::ParentCoverLayer(QWidget* parent, Stacking stacking)
    : QWidget(parent)
    , stacking_(stacking) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    if (parent != nullptr) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        raise();
    }
}

void ParentCoverLayer::cover(const QRegion& region, bool takesInput) {
    setAttribute(Qt::WA_TransparentForMouseEvents, !takesInput);
    if (region.isEmpty()) {
        clearMask();
        setVisible(false);
        return;
    }
    setMask(region);
    // A layer already shown under a hidden parent is not `isHidden`, so it is not raised again;
    // without a parent, showing it would open a separate window.
    if (isHidden() && parentWidget() != nullptr) {
        setVisible(true);
        if (stacking_ == Stacking::frontWhenShown) {
            raise();
        }
    }
}

bool ParentCoverLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

bool ParentCoverLayer::event(QEvent* event) {
    // A child whose content changed height asks for new places.
    if (event->type() == QEvent::LayoutRequest) {
        relayout();
    }
    return QWidget::event(event);
}

void ParentCoverLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

} // namespace orvane::shell
