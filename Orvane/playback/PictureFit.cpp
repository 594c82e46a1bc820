/*
 * Recomputes a picture's maximum height whenever something that decides the free room changes. An
 * event filter on the picture, its holder, the controls and the page's viewport leads to one
 * calculation, which also finds the page again each time, so a picture moved into another scroll
 * area is followed.
 */
#include "playback/PictureFit.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

namespace orvane::playback {

namespace {

// The room kept under the controls, as the page's own margin.
constexpr int bottomRoom = 12;

} // namespace

// Being a child of the picture, this object goes with it, so the picture is held by plain pointer;
// the controls and the page may go earlier and are held by guarded ones.
PictureFit::PictureFit(QWidget* picture, QWidget* below)
    : QObject(picture)
    , picture_(picture)
    , below_(below) {
    picture->installEventFilter(this);
    if (QWidget* holder = picture->parentWidget()) {
        holder->installEventFilter(this);
    }
    if (below) {
        below->installEventFilter(this);
    }
}

QScrollArea* PictureFit::page() const {
    for (QWidget* level = picture_->parentWidget(); level != nullptr; level = level->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(level)) {
            return scroll;
        }
    }
    return nullptr;
}

void PictureFit::fit() {
    QScrollArea* scroll = page();
    if (scroll != watched_) {
        if (watched_) {
            watched_->viewport()->removeEventFilter(this);
        }
        watched_ = scroll;
        if (scroll) {
            scroll->viewport()->installEventFilter(this);
        }
    }
    // Changing the height can send events that lead back here; the flag makes such a nested call
    // return.
    if (scroll == nullptr || scroll->widget() == nullptr || !scroll->widget()->isAncestorOf(picture_) ||
        fitting_) {
        return;
    }
    fitting_ = true;
    // Measured in the page's content, so the scroll position does not alter the result.
    const int top = picture_->mapTo(scroll->widget(), QPoint(0, 0)).y();
    int under = 0;
    if (below_ && below_->isVisibleTo(picture_->parentWidget())) {
        const int spacing =
            picture_->parentWidget()->layout() ? picture_->parentWidget()->layout()->spacing() : 0;
        // A layout may report a negative spacing, which counts as none.
        under = std::max({below_->sizeHint().height(), below_->minimumHeight(), below_->height()}) +
                std::max(spacing, 0);
    }
    // With a viewport of 700, the picture at 80, and controls of 120 with spacing 8, the room is
    // 700 - 80 - 128 - 12 = 480.
    const int room = scroll->viewport()->height() - top - under - bottomRoom;
    const int cap = std::max(picture_->minimumHeight(), room);
    if (picture_->maximumHeight() != cap) {
        picture_->setMaximumHeight(cap);
    }
    fitting_ = false;
}

bool PictureFit::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool viewportResized = watched_ && watched == watched_->viewport() && type == QEvent::Resize;
    const bool mine = (watched == picture_ && (type == QEvent::Show || type == QEvent::Move)) ||
                      (watched == picture_->parentWidget() && type == QEvent::Move) ||
                      (watched == below_.data() &&
                       (type == QEvent::Show || type == QEvent::Hide || type == QEvent::LayoutRequest));
    if (viewportResized || mine) {
        fit();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvane::playback
