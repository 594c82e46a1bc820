#include "playback/MagnifierLens.h"

#include "presentation/Theme.h"
#include "widgets/Typography.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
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
    painter.setPen(QPen(white, 4));
    painter.drawEllipse(ring);
    painter.setPen(QPen(black, 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(white, 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(17, 17), QPointF(28, 28));
    painter.setPen(QPen(black, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(17, 17), QPointF(28, 28));
    return image;
}

const QCursor& ZoomCursor::cursor() {
    // The hot spot is the ring's centre, (11.5, 11.5): the pixel that holds it.
    static const QCursor shared(QPixmap::fromImage(image()), 11, 11);
    return shared;
}

ZoomTrackingLayer::ZoomTrackingLayer(QWidget* parent)
    : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ZoomTrackingLayer::pointerAt(QPointF p) {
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

std::optional<LensPlace> placeOf(const player::ReviewZoomGeometry& geometry, QSizeF picture) {
    const std::optional<QPointF> centre = geometry.lensCenter();
    const std::optional<QRectF> frame = geometry.magnifiedPlayerFrame();
    if (!centre || !frame || picture.isEmpty()) {
        return std::nullopt;
    }
    const double d = geometry.diameter();
    const QRectF lens(centre->x() - d / 2, centre->y() - d / 2, d, d);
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
    const QRectF shown((place->lens.left() - place->video.left()) * k,
                       (place->lens.top() - place->video.top()) * k, place->lens.width() * k,
                       place->lens.height() * k);
    // A quarter of the lens on each side, so that the pointer's next moves stay within the part.
    const double margin = shown.width() / 4;
    const QRect region = shown.adjusted(-margin, -margin, margin, margin)
                             .intersected(QRectF(QPointF(0, 0), geometry.video))
                             .toAlignedRect()
                             .intersected(QRect(QPoint(0, 0), geometry.video.toSize()));
    if (region.isEmpty()) {
        return std::nullopt;
    }
    const QSize size(std::max(1, static_cast<int>(std::lround(region.width() / k * pixelRatio))),
                     std::max(1, static_cast<int>(std::lround(region.height() / k * pixelRatio))));
    return Detail{region, size};
}

namespace {

// What the lens paints over, its shadow included; empty without a lens.
QRect paintedArea(const std::optional<player::ReviewZoomGeometry>& geometry) {
    if (!geometry || !geometry->lensCenter()) {
        return {};
    }
    const double d = geometry->diameter();
    const QPointF centre = *geometry->lensCenter();
    return QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d).adjusted(-10, -10, 10, 13).toAlignedRect();
}

} // namespace

void MagnifierLens::setLens(QImage still, std::optional<player::ReviewZoomGeometry> geometry, QImage detail,
                            QRect detailRect) {
    // Only where the lens was and is: the picture under the rest of this layer stays as it is.
    const QRect before = showsLens() ? paintedArea(geometry_) : QRect();
    still_ = std::move(still);
    detail_ = std::move(detail);
    detailRect_ = detailRect;
    geometry_ = std::move(geometry);
    const QRect after = showsLens() ? paintedArea(geometry_) : QRect();
    update(before.united(after));
}

bool MagnifierLens::showsLens() const {
    return geometry_ && !still_.isNull() && geometry_->lensCenter() && geometry_->magnifiedPlayerFrame();
}

void MagnifierLens::paintEvent(QPaintEvent*) {
    if (!showsLens()) {
        return;
    }
    const double d = geometry_->diameter();
    const QPointF centre = *geometry_->lensCenter();
    const QRectF lens(centre.x() - d / 2, centre.y() - d / 2, d, d);
    // The enlarged picture area, moved from lens-local into this widget's coordinates.
    const QRectF magnified = geometry_->magnifiedPlayerFrame()->translated(lens.topLeft());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Shadow: black at 55 %, about 8 points soft, 3 points down.
    for (int i = 8; i >= 1; --i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withOpacity(Qt::black, 0.55 / 8));
        painter.drawEllipse(lens.translated(0, 3).adjusted(-i, -i, i, i));
    }

    QPainterPath circle;
    circle.addEllipse(lens);
    painter.save();
    painter.setClipPath(circle);
    painter.fillRect(lens, Qt::black);
    const QRectF fitted =
        player::videoRect(QSizeF(still_.size()), magnified.size()).translated(magnified.topLeft());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The part of the frame made for the lens, where it falls; the still, enlarged, only where the
    // part does not reach (the pointer moved on since the part was made).
    std::optional<QRectF> part;
    if (!detail_.isNull() && !detailRect_.isEmpty() && geometry_->video.width() > 0) {
        const double perPixel = fitted.width() / geometry_->video.width();
        part =
            QRectF(fitted.left() + detailRect_.left() * perPixel, fitted.top() + detailRect_.top() * perPixel,
                   detailRect_.width() * perPixel, detailRect_.height() * perPixel);
    }
    if (!part || !part->contains(lens.intersected(fitted))) {
        painter.drawImage(fitted, still_);
    }
    if (part) {
        painter.drawImage(*part, detail_);
    }
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::withOpacity(Qt::white, 0.92), 4));
    painter.drawEllipse(lens);
    painter.setPen(QPen(Theme::cyan(), 2));
    painter.drawEllipse(lens);

    QFont font = widgets::Typography::caption2();
    font.setWeight(QFont::Bold);
    const QString text = QStringLiteral("3\u00d7");
    const QFontMetricsF metrics(font);
    const QSizeF pill(metrics.horizontalAdvance(text) + 12, metrics.height() + 4);
    const QRectF pillRect(lens.center().x() - pill.width() / 2, lens.bottom() - 8 - pill.height(),
                          pill.width(), pill.height());
    QPainterPath capsule;
    capsule.addRoundedRect(pillRect, pill.height() / 2, pill.height() / 2);
    painter.fillPath(capsule, Theme::withOpacity(Qt::black, 0.68));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pillRect, Qt::AlignCenter, text);
}

ZoomEscapeMonitor::ZoomEscapeMonitor(std::function<void()> onEscape)
    : onEscape_(std::move(onEscape)) {
    if (qApp) {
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
    onEscape_ = nullptr;
    deleteLater();
}

bool ZoomEscapeMonitor::eventFilter(QObject*, QEvent* event) {
    if (watching_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // The callback may destroy this monitor: copy it first.
        const std::function<void()> action = onEscape_;
        if (action) {
            action();
        }
        return true;
    }
    return false;
}

} // namespace orvane::playback
