/*
 * Shows a repeat count as a label on a tinted capsule: a new count rewrites the label and the
 * tooltip together through display(), and a new colour goes both to the label and to the capsule
 * that paintEvent() fills behind it.
 */
#include "widgets/RepeatBadge.h"

#include "presentation/Theme.h"
#include "widgets/PaintedText.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace orvane::widgets {

using presentation::Theme;

namespace {

constexpr qreal kBadgeFillOpacity = 0.16;

} // namespace

RepeatBadge::RepeatBadge(std::int64_t count, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , count_(count)
    , color_(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label_ = new PaintedText(QString(), Typography::systemFont(9, QFont::Bold), color, this);
    label_->setObjectName("count");
    label_->setTabularDigits(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 1, 5, 1);
    row->setSpacing(0);
    row->addWidget(label_);
    // Called directly, because setCount() would find count_ already equal and leave the label and
    // tooltip unwritten.
    display(count);
}

void RepeatBadge::setCount(std::int64_t count) {
    if (count != count_) {
        count_ = count;
        display(count);
    }
}

void RepeatBadge::setColor(const QColor& color) {
    if (color != color_) {
        color_ = color;
        label_->setColor(color);
        // The capsule is painted by this widget and not by the label, so it needs a repaint of its
        // own.
        update();
    }
}

QString RepeatBadge::text() const {
    return label_->text();
}

void RepeatBadge::display(std::int64_t count) {
    label_->setText(QStringLiteral("\u00d7%1").arg(count));
    setToolTip(QStringLiteral("Esta mensagem se repetiu %1 vezes.").arg(count));
}

void RepeatBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(rect());
    QPainterPath path;
    // Half the height as the radius makes each end a half circle: a badge 14 pixels high gets a
    // radius of 7.
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, Theme::withOpacity(color_, kBadgeFillOpacity));
}

} // namespace orvane::widgets
