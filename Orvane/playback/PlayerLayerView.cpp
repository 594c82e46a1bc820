/*
 * Shows a player's decoded stills and tells the player how large they appear. setPlayer subscribes
 * to its still and its video size: a new still goes into picture_ and is repainted, a new size
 * goes back through handSize. A paint that succeeds sets pictureShown_, which together with an
 * owner event id lets out one report per watch.
 */
#include "playback/PlayerLayerView.h"

#include "player/ReplayGeometry.h"
#include "player/ReviewPlayback.h"
#include "widgets/FramePicture.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace orvane::playback {

PlayerLayerView::PlayerLayerView(QWidget* parent)
    : QWidget(parent) {
    // Qt does not erase the widget before a paint with this set, so paintEvent must cover the area
    // itself, with black when there is no picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

QRectF PlayerLayerView::fittedRect(QSizeF picture, QSizeF bounds) {
    return player::videoRect(picture, bounds);
}

void PlayerLayerView::setPlayer(player::ReviewPlayback* player, const std::string& eventID,
                                DisplayReady onDisplayReady) {
    if (player_.data() != player) {
        player_ = player;
        frameChanges_.reset();
        sizeChanges_.reset();
        // A report needs a successful paint of this player's picture, not of the previous one's.
        pictureShown_ = false;
        picture_ = QImage();
        // No real ratio is 0, so the handSize call below reaches the new player even when the
        // view's size is unchanged.
        handed_ = QSize();
        handedRatio_ = 0;
        if (player) {
            frameChanges_ = player->frameImage.onChange([this] { takeStill(); });
            sizeChanges_ = player->videoSize.onChange([this] { handSize(); });
            handSize();
            takeStill();
        }
        update();
    }
    if (ownerEventID_ == eventID) {
        // The same watch goes on; a report not yet made goes to the newest callback.
        onDisplayReady_ = std::move(onDisplayReady);
        return;
    }
    watch(eventID, std::move(onDisplayReady));
}

void PlayerLayerView::watch(const std::string& eventID, DisplayReady onDisplayReady) {
    ownerEventID_ = eventID;
    onDisplayReady_ = std::move(onDisplayReady);
    reported_ = false;
    // When the player is kept, its picture may be on screen already, and no further paint need
    // come to trigger the report.
    reportIfReady();
}

void PlayerLayerView::reportIfReady() {
    if (!pictureShown_ || reported_ || !ownerEventID_) {
        return;
    }
    // Set before the call is queued, so that a paint in between cannot queue a second one. The
    // callback and id are copied because setPlayer may replace both before the event loop runs the
    // call; with this as its context, a destroyed view drops it.
    reported_ = true;
    DisplayReady action = onDisplayReady_;
    const std::string id = *ownerEventID_;
    QTimer::singleShot(0, this, [action, id] {
        if (action) {
            action(id);
        }
    });
}

void PlayerLayerView::takeStill() {
    player::ReviewPlayback* player = player_.data();
    if (!player) {
        return;
    }
    if (player->failed.peek() || player->isShutdown()) {
        picture_ = QImage();
        update();
        return;
    }
    const std::optional<player::FrameStill>& still = player->frameImage.peek();
    if (!still) {
        return; // a seek cleared the still: the last frame stays until the new one is decoded
    }
    // The smaller update is enough only after a successful paint at the same size and ratio, since
    // the borders may not be drawn before that.
    const bool samePlace = !picture_.isNull() && pictureShown_ && picture_.size() == still->image.size() &&
                           picture_.devicePixelRatio() == still->image.devicePixelRatio();
    picture_ = still->image;
    const std::optional<QSize>& video = player->videoSize.peek();
    if (samePlace && video) {
        // The next frame of the same size: the black around it stays as it is.
        update(widgets::FramePicture::placement(QRectF(rect()), *video, devicePixelRatioF()).toAlignedRect());
    } else {
        update();
    }
}

void PlayerLayerView::handSize() {
    player::ReviewPlayback* player = player_.data();
    if (!player) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const std::optional<QSize>& video = player->videoSize.peek();
    const QSize shown = video ? widgets::FramePicture::shownSize(*video, QSizeF(size()), ratio) : QSize();
    // paintEvent may come here for each frame, so an unchanged size and ratio must not reach the
    // player again.
    if (shown == handed_ && ratio == handedRatio_) {
        return;
    }
    handed_ = shown;
    handedRatio_ = ratio;
    player->setShownSize(shown, ratio);
}

void PlayerLayerView::resizeEvent(QResizeEvent*) {
    handSize();
}

void PlayerLayerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    player::ReviewPlayback* player = player_.data();
    const std::optional<QSize> video = player ? player->videoSize.peek() : std::nullopt;
    if (!video || picture_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    handSize(); // the screen, and with it the device pixel ratio, may have changed
    if (widgets::FramePicture::paint(painter, QRectF(rect()), picture_, *video)) {
        pictureShown_ = true;
        reportIfReady();
    }
}

} // namespace orvane::playback
