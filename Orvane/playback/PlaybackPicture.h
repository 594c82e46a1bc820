#pragma once
// The 16:9 picture area of the event playback view, a passive view: the clip player's picture with
// the replay overlay, the event's keyframe poster while no frame can be shown, a centred message for
// the clip's state or a failure, the badge row at the top, and the magnifier lens with its pointer
// tracking. The playback view decides every value; this view only lays the layers out.

#include "playback/PlaybackRules.h"
#include "playback/ReplayOverlayCanvas.h"
#include "player/ReplayGeometry.h"
#include "widgets/AccessibleView.h"
#include "widgets/RemoteImage.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

namespace orvane::widgets {
class ActivitySpinner;
class Chip;
class PaintedText;
} // namespace orvane::widgets

namespace orvane::player {
class ReviewPlayback;
}

namespace orvane::playback {

class MagnifierLens;
class PlayerLayerView;
class ZoomTrackingLayer;

struct PictureMessage {
    QString icon; // symbol name; empty: none
    QString title;
    QString detail;
    QColor color;
    bool spinner = false;
    // Where and on what it sits: the middle of the area with no backing, the bottom on a dark box
    // (over the poster), or the middle on a dark capsule (the download over the poster).
    enum class Look { plain, boxAtBottom, capsule } look = Look::plain;
    // A clip-state message: the state in its colour, the clip's message and the preparing promise.
    QString stateText;
    QColor stateColor;
    QString clipMessage;
    QString promise;
};

struct PictureInputs {
    PlaybackRules::Content content = PlaybackRules::Content::clipState;
    player::ReviewPlayback* player = nullptr; // the player of this event, in the player rows
    std::string eventID;
    QString posterPath; // empty: no poster
    QString posterReloadKey;
    bool posterPreparing = false;      // the "preparing" pill over the poster in the player stack
    std::optional<QString> posterPill; // the clip-state pill over the poster
    std::optional<PictureMessage> message;
    std::optional<ReplayOverlayCanvas> overlay;
    bool badges = false;
    bool playing = false;
    std::optional<QString> warning;
    std::optional<QString> positionPill;
    QImage lensStill;
    QImage lensDetail; // the part of the frame made for the lens, and that part in frame pixels
    QRect lensDetailRect;
    std::optional<player::ReviewZoomGeometry> lens;
    std::optional<QRectF> trackingRect; // present while the pointer is tracked for the lens
};

class PlaybackPicture final : public QWidget, public widgets::AccessibleView {
    Q_OBJECT
public:
    PlaybackPicture(widgets::RemoteImageModel images, QWidget* parent = nullptr);

    // An image named "Vídeo do evento"; the label of the replayed track drawn over it is its
    // description. The texts of its badges, pills and messages are children of their own.
    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    QString accessibleText() const override;
    QString accessibleDescription() const override;

    void setInputs(PictureInputs inputs, std::function<void(const std::string&)> onDisplayReady);

    // A click in the picture, in its own coordinates, with its size.
    std::function<void(QPointF, QSizeF)> onClick;
    // The pointer over the video while the lens is on, or nothing.
    std::function<void(std::optional<QPointF>)> onZoomPoint;
    // The area changed size (the overlay, the lens and the click mapping depend on it).
    std::function<void()> onResized;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {640, 360}; }

    PlayerLayerView* playerLayer() const { return player_; }
    widgets::RemoteImage* poster() const { return poster_; }
    ReplayOverlayLayer* overlay() const { return overlay_; }
    MagnifierLens* lens() const { return lens_; }
    ZoomTrackingLayer* tracking() const { return tracking_; }
    const PictureInputs& inputs() const { return inputs_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layOut();

    widgets::RemoteImageModel images_;
    PictureInputs inputs_;
    PlayerLayerView* player_;
    widgets::RemoteImage* poster_ = nullptr;
    QWidget* posterPillLayer_;
    widgets::PaintedText* posterPillText_;
    QWidget* messageLayer_;
    QWidget* messageBox_;
    widgets::ActivitySpinner* spinner_;
    widgets::PaintedText* messageIcon_;
    widgets::PaintedText* messageTitle_;
    widgets::PaintedText* messageDetail_;
    widgets::PaintedText* stateText_;
    widgets::PaintedText* clipMessage_;
    widgets::PaintedText* promise_;
    ReplayOverlayLayer* overlay_;
    QWidget* badgeLayer_;
    widgets::Chip* stateChip_;
    widgets::Chip* warningChip_;
    QWidget* positionPill_;
    widgets::PaintedText* positionText_;
    MagnifierLens* lens_;
    ZoomTrackingLayer* tracking_;
    QWidget* border_;
};

} // namespace orvane::playback
