#pragma once
// The picture of a downloaded continuous-recording segment with the usual playback controls under
// it: play and pause, a position bar that seeks when it is let go, and the position and length of
// the segment. It shows a player that its owner keeps and replaces; it never owns one.

#include "player/ReviewPlayback.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::playback {
class PlayerLayerView;
}

namespace orvane::events {

class ContinuousHistoryPlayer : public QWidget {
    Q_OBJECT
public:
    explicit ContinuousHistoryPlayer(QWidget* parent = nullptr);

    // Shows `player` (nothing: an empty picture with the controls disabled).
    void setPlayer(player::ReviewPlayback* player);
    player::ReviewPlayback* player() const { return player_.data(); }

    playback::PlayerLayerView* picture() const { return picture_; }
    QToolButton* playButton() const { return play_; }
    QSlider* positionBar() const { return position_; }
    QString timeText() const;

private:
    void refresh();

    QPointer<player::ReviewPlayback> player_;
    playback::PlayerLayerView* picture_ = nullptr;
    QToolButton* play_ = nullptr;
    QSlider* position_ = nullptr;
    QLabel* time_ = nullptr;
    platform::ObservationTracker* tracker_ = nullptr;
};

} // namespace orvane::events
