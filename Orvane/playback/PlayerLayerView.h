#pragma once
// The picture of a `ReviewPlayback`: the newest decoded frame fitted whole into the view with its
// aspect ratio kept, on black (`FramePicture`). The view tells the player the size it shows the
// picture at, whenever that changes, so the player makes its stills at that size on its decoding
// thread and painting does no scaling. A seek clears the player's still; the frame shown before it
// stays until the seek's frame is decoded. It reports, with the event id it was given, that its
// picture reached the screen, once per watch; the playback view forwards that to
// `ReviewPlayback::noteDisplayReady`.

#include "platform/Observed.h"
#include "player/ReviewPlayback.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

namespace orvane::playback {

class PlayerLayerView final : public QWidget {
    Q_OBJECT
public:
    using DisplayReady = std::function<void(const std::string& eventID)>;

    explicit PlayerLayerView(QWidget* parent = nullptr);

    // Shows `player`. The same event id keeps the watch (only the callback is replaced); another
    // player only swaps the picture; another event id starts a new watch that reports the new id.
    void setPlayer(player::ReviewPlayback* player, const std::string& eventID, DisplayReady onDisplayReady);
    player::ReviewPlayback* player() const { return player_.data(); }
    const std::optional<std::string>& ownerEventID() const { return ownerEventID_; }

    // Where a picture of `size` is drawn in `bounds`.
    static QRectF fittedRect(QSizeF picture, QSizeF bounds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void takeStill();
    // Hands the player the size the picture is shown at, when it changed.
    void handSize();
    void watch(const std::string& eventID, DisplayReady onDisplayReady);
    void reportIfReady();

    QPointer<player::ReviewPlayback> player_;
    platform::Subscription frameChanges_;
    platform::Subscription sizeChanges_;
    QSize handed_;
    qreal handedRatio_ = 0;
    // The newest still of the player: kept while a seek has cleared the still.
    QImage picture_;
    std::optional<std::string> ownerEventID_;
    DisplayReady onDisplayReady_;
    bool reported_ = false;
    bool pictureShown_ = false;
};

} // namespace orvane::playback
