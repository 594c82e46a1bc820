/*
 * Turns pointer movement over the video into reported points, and turns a zoom geometry into a
 * round magnified picture on screen. Both the request for a sharper part of the frame and the
 * final drawing work from the same fitted video rectangle, so a delivered part lands where the
 * lens shows it. New lens data is stored first and drawn at the next paint, where the composed
 * image is borrowed from the picture maker. A separate application-wide filter turns Esc into a
 * callback and must cope with being destroyed by it.
 */
#include "playback/MagnifierLens.h"

#include "presentation/Theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace orvane::playback {

using presentation::Theme;

QImage ZoomCursor::image() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor white = Theme::withOpacity(Qt::white, 0.96);
    const QColor black = Theme::withOpacity(Qt::black, 0.9);
    const QRectF ring(3, 3, 17, 17);
    painter.setBrush(Qt::NoBrush);
    // Each shape is stroked twice, wide in white and then narrow in black. For the ring, 4 against
    // 2 leaves a white rim of 1 on both sides, which keeps the cursor visible on dark and light
    // video.
    painter.setPen(QPen(white, 4));
    painter.drawEllipse(ring);
    painter.setPen(QPen(black, 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(white, 5, Qt::SolidLine, Qt::RoundCap));
    // The handle starts about 7.8 from the ring's centre, inside the black stroke that runs from
    // 7.5 to 9.5, so no gap opens between the two.
    painter.drawLine(QPointF(17, 17), QPointF(28, 28));
    painter.setPen(QPen(black, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(17, 17), QPointF(28, 28));
    return image;
}

// The cursor is built from a pixmap, so the first call must come after the GUI application exists.
const QCursor& ZoomCursor::cursor() {
    // The hot spot is the ring's centre, (11.5, 11.5): the pixel that holds it.
    static const QCursor shared(QPixmap::fromImage(image()), 11, 11);
    return shared;
}

ZoomTrackingLayer::ZoomTrackingLayer(QWidget* parent)
    : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is held, and the lens could not follow
    // a plain hover.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ZoomTrackingLayer::pointerAt(QPointF p) {
    // An empty rectangle, the state before setVideoRect is called, counts as nowhere: the callback
    // gets no point and the arrow stays.
    const bool over = videoRect_.width() > 0 && videoRect_.height() > 0 && videoRect_.contains(p);
    if (onPoint_) {
        onPoint_(over ? std::optional<QPointF>(p) : std::nullopt);
    }
    if (over) {
        setCursor(ZoomCursor::cursor());
    } else {
        setCursor(Qt::ArrowCursor);
    }
}

void ZoomTrackingLayer::pointerLeft() {
    if (onPoint_) {
        onPoint_(std::nullopt);
    }
    setCursor(Qt::ArrowCursor);
}

void ZoomTrackingLayer::enterEvent(QEnterEvent* event) {
    pointerAt(event->position());
}

void ZoomTrackingLayer::mouseMoveEvent(QMouseEvent* event) {
    pointerAt(event->position());
    // Left unaccepted so that the move can go on to the parent as well.
    event->ignore();
}

void ZoomTrackingLayer::leaveEvent(QEvent*) {
    pointerLeft();
}

void ZoomTrackingLayer::mousePressEvent(QMouseEvent* event) {
    event->ignore(); // the picture beneath takes clicks
}

void ZoomTrackingLayer::mouseReleaseEvent(QMouseEvent* event) {
    event->ignore();
}

MagnifierLens::MagnifierLens(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

namespace {

// Where the lens is, in its widget's coordinates, and where the whole video lies, magnified, there.
struct LensPlace {
    QRectF lens;
    QRectF video;
};

// Gives nothing when the geometry has no centre or frame, or when the fitted video is empty;
// detailFor can therefore divide by the video's width.
std::optional<LensPlace> placeOf(const player::ReviewZoomGeometry& geometry, QSizeF picture) {
    const std::optional<QPointF> centre = geometry.lensCenter();
    const std::optional<QRectF> frame = geometry.magnifiedPlayerFrame();
    if (!centre || !frame || picture.isEmpty()) {
        return std::nullopt;
    }
    const double d = geometry.diameter();
    const QRectF lens(centre->x() - d / 2, centre->y() - d / 2, d, d);
    // The magnified frame is relative to the lens's corner, so it is moved by that corner before
    // the video is fitted into it.
    const QRectF magnified = frame->translated(lens.topLeft());
    const QRectF video = player::videoRect(picture, magnified.size()).translated(magnified.topLeft());
    if (video.isEmpty()) {
        return std::nullopt;
    }
    return LensPlace{lens, video};
}

} // namespace

std::optional<MagnifierLens::Detail> MagnifierLens::detailFor(const player::ReviewZoomGeometry& geometry,
                                                              qreal pixelRatio) {
    const std::optional<LensPlace> place = placeOf(geometry, geometry.video);
    if (!place || !(pixelRatio > 0)) {
        return std::nullopt;
    }
    // Frame pixels per point of the lens.
    const double k = geometry.video.width() / place->video.width();
    // The lens square measured from the video's corner and scaled to frame pixels. With a 1920
    // pixel frame magnified to 1920 points, k is 1 and a 200 point lens covers 200 pixels.
    const QRectF shown((place->lens.left() - place->video.left()) * k,
                       (place->lens.top() - place->video.top()) * k, place->lens.width() * k,
                       place->lens.height() * k);
    // A quarter of the lens on each side, so that the pointer's next moves stay within the part.
    const double margin = shown.width() / 4;
    // Rounding outward can step past the frame's last pixel, hence the second intersection, in
    // whole pixels. A lens entirely off the frame ends up empty here.
    const QRect region = shown.adjusted(-margin, -margin, margin, margin)
                             .intersected(QRectF(QPointF(0, 0), geometry.video))
                             .toAlignedRect()
                             .intersected(QRect(QPoint(0, 0), geometry.video.toSize()));
    if (region.isEmpty()) {
        return std::nullopt;
    }
    // Back from frame pixels to points, then to device pixels. Away from the edges, the 200 pixel
    // lens above has a region of 300, and at ratio 2 asks for 600. A thin sliver still asks for at
    // least 1.
    const QSize size(std::max(1, static_cast<int>(std::lround(region.width() / k * pixelRatio))),
                     std::max(1, static_cast<int>(std::lround(region.height() / k * pixelRatio))));
    return Detail{region, size};
}

QRect MagnifierLens::paintedArea() const {
    if (!showsLens()) {
        return {};
    }
    const double d = geometry_->diameter();
    const QPointF centre = *geometry_->lensCenter();
    const qreal ratio = devicePixelRatioF();
    const QRect device = LensPicture::deviceArea(centre - QPointF(d / 2, d / 2), d, ratio);
    // Rounded outward to whole points: at ratio 1.5, device pixel 100 lies at 66.7 points, and the
    // area must start at 66 to cover it.
    return QRectF(QPointF(device.topLeft()) / ratio, QSizeF(device.size()) / ratio).toAlignedRect();
}

void MagnifierLens::setLens(QImage still, std::optional<player::ReviewZoomGeometry> geometry, QImage detail,
                            QRect detailRect) {
    // Only where the lens was and is: the picture under the rest of this layer stays as it is.
    const QRect before = paintedArea();
    // The old area has to be taken before this point, because paintedArea reads the still and the
    // geometry replaced here.
    still_ = std::move(still);
    detail_ = std::move(detail);
    detailRect_ = detailRect;
    geometry_ = std::move(geometry);
    update(before.united(paintedArea()));
}

bool MagnifierLens::showsLens() const {
    return geometry_ && !still_.isNull() && geometry_->lensCenter() && geometry_->magnifiedPlayerFrame();
}

MagnifierLens::Made MagnifierLens::make(qreal ratio) {
    if (!showsLens() || !(ratio > 0)) {
        return {};
    }
    const double d = geometry_->diameter();
    const QPointF topLeft = *geometry_->lensCenter() - QPointF(d / 2, d / 2);
    // The enlarged picture area, moved from lens-local into this widget's coordinates, and the
    // still fitted into it.
    const QRectF magnified = geometry_->magnifiedPlayerFrame()->translated(topLeft);
    const QRectF fitted =
        player::videoRect(QSizeF(still_.size()), magnified.size()).translated(magnified.topLeft());
    // The part of the frame made for the lens, where it falls.
    QRectF part;
    if (!detail_.isNull() && !detailRect_.isEmpty() && geometry_->video.width() > 0) {
        // Points per frame pixel, used on both axes. A 3840 pixel frame fitted to 1920 points
        // gives 0.5, so a detail starting at pixel 800 lies 400 points from the fitted left edge.
        const double perPixel = fitted.width() / geometry_->video.width();
        part =
            QRectF(fitted.left() + detailRect_.left() * perPixel, fitted.top() + detailRect_.top() * perPixel,
                   detailRect_.width() * perPixel, detailRect_.height() * perPixel);
    }
    const QImage& picture =
        picture_.make(topLeft, d, ratio, still_, fitted, part.isEmpty() ? QImage() : detail_, part);
    return {&picture, LensPicture::deviceArea(topLeft, d, ratio)};
}

void MagnifierLens::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const Made made = make(ratio);
    if (made.picture == nullptr) {
        return;
    }
    QPainter painter(this);
    // Dividing by the ratio gives the painter points that map back to the same device pixels, so
    // the image is laid down without scaling.
    painter.drawImage(QRectF(QPointF(made.area.topLeft()) / ratio, QSizeF(made.area.size()) / ratio),
                      *made.picture);
}

ZoomEscapeMonitor::ZoomEscapeMonitor(std::function<void()> onEscape)
    : onEscape_(std::move(onEscape)) {
    if (qApp) {
        // A filter on the application object sees key presses whichever widget has the focus.
        qApp->installEventFilter(this);
        watching_ = true;
    }
}

ZoomEscapeMonitor::~ZoomEscapeMonitor() {
    if (watching_ && qApp) {
        qApp->removeEventFilter(this);
    }
}

void ZoomEscapeMonitor::dismiss() {
    if (watching_ && qApp) {
        qApp->removeEventFilter(this);
    }
    watching_ = false;
    // Dropping the callback here does not end one that is running, since eventFilter calls its own
    // copy.
    onEscape_ = nullptr;
    deleteLater();
}

bool ZoomEscapeMonitor::eventFilter(QObject*, QEvent* event) {
    if (watching_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // The callback may destroy this monitor: copy it first.
        const std::function<void()> action = onEscape_;
        // No member may be touched after the call. Esc is swallowed even when the callback is
        // empty.
        if (action) {
            action();
        }
        return true;
    }
    return false;
}

} // namespace orvane::playback
