/*
 * Shows a short text in a capsule, either as a widget or painted straight into a delegate's
 * rectangle through the static paint(). Both ways use the same font, padding and fitted(), so the
 * measured size and the drawn text agree. The widget caches its size hint and its last picture;
 * setText() drops both, setColor() only the picture, and the next request or paint event makes
 * them again.
 */
#include "widgets/Chip.h"

#include "presentation/Theme.h"
#include "widgets/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace orvane::widgets {

using presentation::Theme;

namespace {

constexpr qreal kPaddingH = 8;
constexpr qreal kPaddingV = 3;
constexpr qreal kFillOpacity = 0.12;
constexpr qreal kOutlineOpacity = 0.35;

} // namespace

Chip::Chip(const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , color_(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(chipFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    adopt(this);
}

void Chip::setText(const QString& text) {
    if (text != text_) {
        text_ = text;
        // An invalid size makes sizeHint() measure again. It has to be cleared before
        // updateToolTip(), which compares the width with the new hint.
        hint_ = QSize();
        drawn_ = QImage();
        updateGeometry();
        updateToolTip();
        update();
        nameChanged(this);
    }
}

void Chip::setShrinks(bool shrinks) {
    if (shrinks == shrinks_) {
        return;
    }
    shrinks_ = shrinks;
    // Maximum lets a layout squeeze the chip below its hint but not stretch it beyond; Fixed
    // allows neither.
    setSizePolicy(shrinks ? QSizePolicy::Maximum : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    updateToolTip();
}

QSize Chip::minimumSizeHint() const {
    if (!shrinks_) {
        return sizeHint();
    }
    const QSize whole = sizeHint();
    // A text narrower than the ellipsis, such as an empty one, keeps its own width, so the minimum
    // never exceeds the size hint.
    return QSize(std::min(whole.width(), sizeFor(QStringLiteral("…")).width()), whole.height());
}

QString Chip::shownText() const {
    return fitted(text_, width());
}

QString Chip::fitted(const QString& text, qreal width) {
    const qreal room = width - 2 * kPaddingH;
    const QFontMetricsF metrics(chipFont());
    // The drawn width is rounded up to whole pixels: a text that fits its own chip is never cut.
    if (std::ceil(metrics.horizontalAdvance(text)) <= std::ceil(room)) {
        return text;
    }
    return metrics.elidedText(text, Qt::ElideRight, std::max<qreal>(0, room));
}

void Chip::updateToolTip() {
    // A chip that does not shrink is left alone, so a tooltip given to it from outside stays.
    if (shrinks_) {
        setToolTip(width() < sizeHint().width() ? text_ : QString());
    }
}

void Chip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateToolTip();
}

void Chip::setColor(const QColor& color) {
    if (color != color_) {
        color_ = color;
        drawn_ = QImage();
        update();
    }
}

QFont Chip::chipFont() {
    QFont font = Typography::caption();
    font.setWeight(QFont::Medium);
    return font;
}

QSize Chip::sizeFor(const QString& text) {
    const QFontMetricsF metrics(chipFont());
    // Rounded up, since rounding down would leave the text less room than it needs.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text) + 2 * kPaddingH)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * kPaddingV)));
}

QSize Chip::sizeHint() const {
    if (!hint_.isValid()) {
        hint_ = sizeFor(text_);
    }
    return hint_;
}

void Chip::paint(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color) {
    // Saved and restored because the painter may belong to a delegate that goes on drawing with
    // its own pen, brush and font.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath fill;
    fill.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(fill, Theme::withOpacity(color, kFillOpacity));
    // Half a pixel inwards, so that the 1 wide outline lies wholly inside the rectangle instead of
    // being clipped at its edge.
    const QRectF capsule = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setPen(QPen(Theme::withOpacity(color, kOutlineOpacity), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.setFont(chipFont());
    painter.setPen(color);
    painter.drawText(rect.adjusted(kPaddingH, kPaddingV, -kPaddingH, -kPaddingV),
                     Qt::AlignCenter | Qt::TextSingleLine, fitted(text, rect.width()));
    painter.restore();
}

void Chip::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // A dropped picture has size 0 by 0 and so fails this test like a resized one. The ratio is
    // compared as well, for a move to a screen with another scale.
    if (drawn_.size() != pixels || drawn_.devicePixelRatio() != ratio) {
        drawn_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        drawn_.setDevicePixelRatio(ratio);
        drawn_.fill(Qt::transparent);
        // This painter ends with the block, before the image is drawn onto the widget.
        QPainter into(&drawn_);
        paint(into, QRectF(rect()), text_, color_);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), drawn_);
}

} // namespace orvane::widgets
