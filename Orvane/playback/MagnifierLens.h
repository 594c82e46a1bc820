#pragma once
// The magnifier of the event replay: a round lens that follows the pointer over the video and
// shows the decoded still under it at three times its displayed size.
//
// - `ZoomTrackingLayer` lies over the picture area while the lens is on; it reports the pointer's
//   position while it is over the video (nothing over the letterbox bars or outside) and shows the
//   magnifier cursor there. Clicks pass through to the picture.
// - `ZoomCursor` is the shared magnifier cursor, made on first use.
// - `MagnifierLens` draws the lens for a `ReviewZoomGeometry` (its picture made by `LensPicture`); it
//   takes no clicks. It asks the player only for the part of the frame it shows, made at its own
//   size, rather than for whole frames.
// - `ZoomEscapeMonitor` closes the lens on Esc while it lives, consuming that key press; it is
//   installed when the lens is switched on and destroyed when it is switched off.

#include "playback/LensPicture.h"
#include "player/ReplayGeometry.h"

#include <QCursor>
#include <QImage>
#include <QObject>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane::playback {

class ZoomCursor {
public:
    ZoomCursor() = delete;
    static const QCursor& cursor();
    // The 32 x 32 picture of the cursor: a ring with its centre at (11.5, 11.5) and a handle.
    static QImage image();
};

class ZoomTrackingLayer final : public QWidget {
    Q_OBJECT
public:
    using PointChanged = std::function<void(std::optional<QPointF>)>;

    explicit ZoomTrackingLayer(QWidget* parent = nullptr);

    void setVideoRect(const QRectF& rect) { videoRect_ = rect; }
    const QRectF& videoRect() const { return videoRect_; }
    void setOnPoint(PointChanged onPoint) { onPoint_ = std::move(onPoint); }

    // Reports the pointer at `p` (in this layer's coordinates) and picks the cursor for it.
    void pointerAt(QPointF p);
    void pointerLeft();

protected:
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF videoRect_;
    PointChanged onPoint_;
};

class MagnifierLens final : public QWidget {
    Q_OBJECT
public:
    explicit MagnifierLens(QWidget* parent = nullptr);

    // What the lens asks of the player: the part of the upright frame (in its pixels) that the lens
    // shows, with a margin for the pointer's next moves, and the size in device pixels at which the
    // lens draws that part; none without a lens.
    struct Detail {
        QRect region;
        QSize size;
        bool operator==(const Detail&) const = default;
    };
    static std::optional<Detail> detailFor(const player::ReviewZoomGeometry& geometry, qreal pixelRatio);

    // The still to magnify and where the lens goes; no lens without either. `detail`, when given,
    // is the part `detailRect` of the frame (in pixels of the upright frame) made at the lens's
    // size: it is drawn where it falls, over the still.
    void setLens(QImage still, std::optional<player::ReviewZoomGeometry> geometry, QImage detail = {},
                 QRect detailRect = {});
    const std::optional<player::ReviewZoomGeometry>& geometry() const { return geometry_; }
    bool showsLens() const;

    // The lens's picture at `ratio` device pixels a point and where it goes, in device pixels (what
    // painting lays over the video as it is); no picture without a lens. Valid until the next call.
    struct Made {
        const QImage* picture = nullptr;
        QRect area;
    };
    Made make(qreal ratio);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the lens paints over, its shadow included; empty without a lens.
    QRect paintedArea() const;

    QImage still_;
    QImage detail_;
    QRect detailRect_;
    std::optional<player::ReviewZoomGeometry> geometry_;
    LensPicture picture_;
};

class ZoomEscapeMonitor final : public QObject {
    Q_OBJECT
public:
    explicit ZoomEscapeMonitor(std::function<void()> onEscape);
    ~ZoomEscapeMonitor() override;

    // Stops watching at once and deletes the monitor on the next turn of the event loop (safe from
    // inside its own Esc callback).
    void dismiss();
    bool watching() const { return watching_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onEscape_;
    bool watching_ = false;
};

} // namespace orvane::playback
