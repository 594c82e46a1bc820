/*
 * Turns an event and a keyframe into the address, reload key and time texts of a still, and shows
 * the still in a block with rounded corners, an outline and a badge. The text helpers are
 * stateless, and `relativeTime` builds on `clipPosition`, so the badge and the line under a still
 * write a position the same way. The block creates its children once, in the constructor, and
 * places them by hand on each resize, since no layout manages them.
 */
#include "events/EvidenceGalleryStill.h"

#include "app-model/LinkState.h"
#include "connection/PathSegment.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "widgets/PaintedText.h"
#include "widgets/RemoteImage.h"
#include "widgets/RoundedFill.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <cmath>
#include <exception>

namespace orvane::events {

using presentation::Theme;
namespace Formatters = records::Formatters;

namespace {

// Shared by the mask that clips the picture and the outline drawn over it; both must use the same
// value for the border to follow the clipped edge.
constexpr qreal radius = 8;

QPainterPath roundedShape(const QRectF& rect) {
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    return shape;
}

// The 1-point border drawn over the still.
class Outline : public QWidget {
public:
    explicit Outline(QWidget* parent)
        : QWidget(parent) {
        // The outline covers the whole still, so without this it would take the mouse events meant
        // for the picture beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::border(), 1));
        // Moving the path in by half a point puts the 1-point stroke fully inside the widget; on
        // the bare rectangle its outer half would be cut off.
        painter.drawPath(roundedShape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
    }
};

} // namespace

std::optional<QString> EvidenceStill::keyframePath(const std::string& eventID, const std::string& name) {
    try {
        // The extension is joined to the name before encoding, so the two form one segment. An id
        // that cannot be a segment makes `pathSegment` throw, which becomes an empty result here.
        return QString::fromStdString("/events/" + connection::pathSegment(eventID) + "/keyframes/" +
                                      connection::pathSegment(name + ".jpg"));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString EvidenceStill::reloadKey(const records::Event& event) {
    return event.clip && event.clip->state ? QString::fromStdString(*event.clip->state) : QString();
}

std::string EvidenceStill::clipPosition(std::optional<double> seconds) {
    const std::string shown = Formatters::mediaTimeShort(seconds);
    // Only a finite time of zero or more gets the plus sign; a missing, negative or non-finite one
    // keeps the formatter's text as it is.
    return seconds && std::isfinite(*seconds) && *seconds >= 0 ? "+" + shown : shown;
}

std::string EvidenceStill::relativeTime(const records::Event& event, const records::Keyframe& keyframe,
                                        const std::string& startText) {
    const std::string shortTime = clipPosition(keyframe.mediaPtsS);
    if (!keyframe.mediaPtsS || !event.start || !event.start->mediaPtsS) {
        return shortTime;
    }
    // The sign gives the direction: a keyframe at 8.5 s with the start at 10 s gives -1.5, worded
    // as 1.5 s "antes". At 10.04 s the distance is under 0.05, so `startText` is used instead.
    const double d = *keyframe.mediaPtsS - *event.start->mediaPtsS;
    // A NaN difference would fail both comparisons below and be labelled "depois", so non-finite
    // values fall back to the position alone.
    if (!std::isfinite(d)) {
        return shortTime;
    }
    if (std::abs(d) < 0.05) {
        return startText + shortTime;
    }
    return Formatters::number(std::abs(d), 1) + " s " + (d < 0 ? "antes" : "depois") + " \u2022 " + shortTime;
}

KeyframeImageBlock::KeyframeImageBlock(Parts model, const records::Event& event,
                                       const std::string& keyframeName, const QString& badge, int badgeInset,
                                       QMargins badgePadding, QWidget* parent)
    : QWidget(parent)
    , badgeInset_(badgeInset) {
    setObjectName(QStringLiteral("still_") + QString::fromStdString(keyframeName));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Exactly one of `image_` and `missing_` is created, so `image()` returns null when the
    // event's id gives no usable path.
    if (const std::optional<QString> path = EvidenceStill::keyframePath(event.id, keyframeName)) {
        // The lambdas copy `model`, but its members are references, so the link and its operations
        // must outlive the image. The client and the generation are read at each call, not fixed
        // at construction.
        widgets::RemoteImageModel source{[model] { return model.link.api.get(); },
                                         [model] { return model.linkOps.currentGeneration(); },
                                         [model] { return model.link.engineReturns.get(); }};
        image_ = new widgets::RemoteImage(std::move(source), *path, EvidenceStill::reloadKey(event), this);
        image_->setObjectName("stillImage");
    } else {
        missing_ = new QWidget(this);
        missing_->setAutoFillBackground(true);
        QPalette palette = missing_->palette();
        palette.setColor(QPalette::Window, QColor(0, 0, 0, 128));
        missing_->setPalette(palette);
    }
    // The badge's ground: black at 65 %.
    badge_ = new widgets::RoundedFill(QColor(0, 0, 0, 166), 5, this);
    badge_->setObjectName("stillBadge");
    auto* badgeLayout = new QHBoxLayout(badge_);
    badgeLayout->setContentsMargins(badgePadding);
    badgeText_ = new widgets::PaintedText(badge, widgets::Typography::caption(), Qt::white, badge_);
    badgeText_->setObjectName("badgeText");
    badgeText_->setTabularDigits(true);
    badgeLayout->addWidget(badgeText_);
    badge_->setVisible(!badge.isEmpty());
    outline_ = new Outline(this);
    adopt(this);
}

int KeyframeImageBlock::heightForWidth(int width) const {
    // Rounds to the nearest whole height: a width of 160 gives 90, and 100 gives 56 from 56.25.
    return static_cast<int>(std::lround(width * 9.0 / 16.0));
}

QSize KeyframeImageBlock::sizeHint() const {
    return QSize(160, 90);
}

void KeyframeImageBlock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The still fitted at 16:9 inside the block, centred.
    QSize still = QSize(16, 9).scaled(size(), Qt::KeepAspectRatio);
    const QRect area(QPoint((width() - still.width()) / 2, (height() - still.height()) / 2), still);
    QWidget* picture = image_ ? static_cast<QWidget*>(image_) : missing_;
    picture->setGeometry(area);
    // Mask coordinates are the picture's own, so the shape starts at 0, 0 and not at the area's
    // offset. The mask has hard pixel edges, which the antialiased outline is drawn over.
    picture->setMask(
        QRegion(roundedShape(QRectF(0, 0, area.width(), area.height())).toFillPolygon().toPolygon()));
    outline_->setGeometry(area);
    outline_->raise();
    const QSize badgeSize = badge_->sizeHint();
    // `QRect::bottom()` is the last row inside the rectangle, hence the + 1. For an area 100 high
    // at the top of the block, an inset of 8 and a badge 20 high, the badge starts at y = 72. Its
    // width is capped to leave the inset on both sides and never goes below zero.
    badge_->setGeometry(area.left() + badgeInset_, area.bottom() + 1 - badgeInset_ - badgeSize.height(),
                        std::min(badgeSize.width(), std::max(0, area.width() - 2 * badgeInset_)),
                        badgeSize.height());
    // Raised after the outline so that the badge stays on top of both the border and the picture.
    badge_->raise();
}

} // namespace orvane::events
