#include "widgets/ConfirmedChoice.h"

#include "widgets/Announcement.h"
#include "widgets/ComboReading.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>

namespace orvane::widgets {

namespace {

bool confirmsChoice(const QKeyEvent* key) {
    const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
    return held == Qt::NoModifier &&
           (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space);
}

bool listShown(const QComboBox* combo) {
    return combo->view() != nullptr && combo->view()->isVisible();
}

} // namespace

ConfirmedChoice::ConfirmedChoice(QComboBox* combo, std::function<void(int index)> chosen)
    : QObject(combo)
    , combo_(combo)
    , chosen_(std::move(chosen))
    , inForce_(combo->currentIndex()) {
    // The combo box keeps its reading; the entries the keys reach are said here, where its keys are
    // handled.
    readComboBox(combo);
    sayKeyedChangesElsewhere(combo);
    combo->installEventFilter(this);
    connect(combo, &QComboBox::activated, this, &ConfirmedChoice::activated);
}

void ConfirmedChoice::showChosen(int index) {
    inForce_ = index;
    if (browsing_) {
        const int browsed = combo_->findData(browsed_);
        if (browsed >= 0 && browsed != index && combo_->isEnabled()) {
            combo_->setCurrentIndex(browsed);
            return;
        }
        browsing_ = false;
    }
    combo_->setCurrentIndex(index);
}

void ConfirmedChoice::activated(int index) {
    if (keyed_) {
        // Only a move: the entry is shown (and said); nothing is chosen yet.
        browsing_ = index != inForce_;
        browsed_ = combo_->itemData(index);
        return;
    }
    browsing_ = false;
    inForce_ = index;
    chosen_(index);
}

void ConfirmedChoice::goBack() {
    browsing_ = false;
    if (inForce_ >= 0 && inForce_ < combo_->count()) {
        combo_->setCurrentIndex(inForce_);
    }
}

bool ConfirmedChoice::eventFilter(QObject* watched, QEvent* event) {
    if (watched != combo_) {
        return false;
    }
    if (event->type() == QEvent::KeyPress && !keyed_ && !listShown(combo_) && !combo_->isEditable()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (browsing_ && confirmsChoice(key)) {
            activated(combo_->currentIndex());
            return true;
        }
        if (browsing_ && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            goBack();
            Announcement::say(combo_, combo_->currentText());
            return true;
        }
        // The combo box handles the key here, so that what Qt takes as chosen meanwhile is known
        // for a move. A key it does not take goes on to its parents as usual (it stays ignored).
        const int before = combo_->currentIndex();
        keyed_ = true;
        static_cast<QObject*>(combo_)->event(event);
        keyed_ = false;
        if (combo_->currentIndex() != before && combo_->hasFocus()) {
            Announcement::say(combo_, combo_->currentText());
        }
        return true;
    }
    if (event->type() == QEvent::FocusOut && browsing_) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Away to the list or another window only for a moment; otherwise the operator left.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            goBack();
        }
    }
    return false;
}

} // namespace orvane::widgets
