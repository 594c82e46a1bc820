#include "review/ReplayObjectProfileView.h"

#include "app-model/ReviewState.h"
#include "events/ObjectProfileCard.h"
#include "platform/ObservationTracker.h"
#include "review/ReplayProfileCard.h"
#include "review/SavedObjectProfileView.h"

#include <QHideEvent>
#include <QVBoxLayout>

namespace orvane::review {

ReplayObjectProfileView::ReplayObjectProfileView(Parts model, std::string eventID, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , eventID_(std::move(eventID)) {
    setObjectName("replayObjectProfile");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void ReplayObjectProfileView::refresh() {
    if (hidden_ || (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide))) {
        // Nothing read, so nothing to follow: showing it again refreshes it.
        return;
    }
    const std::shared_ptr<player::ReviewPlayback>& player = model_.review.playback.get();
    const bool replay = player && player->eventID == eventID_;
    if (replay) {
        if (saved_) {
            // Dropping the saved card cancels its load.
            delete saved_;
            saved_ = nullptr;
        }
        if (!replayCard_) {
            replayCard_ = new events::ObjectProfileCard(this);
            replayCard_->setObjectName("replayCard");
            layout()->addWidget(replayCard_);
        }
        wholeFrames_.holdOn(isVisible() ? player.get() : nullptr);
        // While a seek is on its way the still is gone for a moment: the card keeps the last frame's
        // facts until the new frame is there (both values read, so that its arrival refreshes).
        const bool stillGone = !player->frameImage.get().has_value() && !player->failed.get();
        if (stillGone && player->seeking() && shownReplay_) {
            return;
        }
        shownReplay_ = true;
        replayCard_->setInputs(ReplayProfileCard::card(ReplayProfileCard::facts(
            {model_.catalog, model_.catalogOps, model_.stationOps, model_.review, model_.reviewOps},
            eventID_)));
    } else {
        wholeFrames_.holdOn(nullptr);
        if (replayCard_) {
            delete replayCard_;
            replayCard_ = nullptr;
        }
        shownReplay_ = false;
        if (!saved_) {
            saved_ = new SavedObjectProfileView({model_.link, model_.linkOps, model_.catalog,
                                                 model_.catalogOps, model_.stationOps, model_.review},
                                                eventID_, this);
            layout()->addWidget(saved_);
        }
    }
}

void ReplayObjectProfileView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    hidden_ = false;
    tracker_->refreshNow();
}

void ReplayObjectProfileView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    wholeFrames_.holdOn(nullptr);
    if (!event->spontaneous()) {
        hidden_ = true;
    }
}

} // namespace orvane::review
