#include "observe/PictureBadge.h"

#include "widgets/DevicePixels.h"
#include "widgets/PaintedText.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace orvane::observe {

PictureBadge::PictureBadge(QWidget* parent)
    : QWidget(parent)
    , glyph_(new widgets::PaintedText(this))
    , text_(new widgets::PaintedText(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(5);
    row->setSizeConstraint(QLayout::SetFixedSize);
    widgets::Symbols::ensureLoaded();
    const QFont caption = widgets::Typography::caption();
    // The caption's size is set in pixels, so that is the size the symbol follows.
    glyph_->setFont(widgets::Symbols::font(caption.pixelSize()));
    glyph_->setObjectName(QStringLiteral("badgeSymbol"));
    glyph_->hide();
    text_->setFont(caption);
    text_->setTabularDigits(true);
    row->addWidget(glyph_);
    row->addWidget(text_);
}

void PictureBadge::setText(const QString& text) {
    text_->setText(text);
}

void PictureBadge::setNameChangesHeldBack(bool heldBack) {
    text_->setNameChangesHeldBack(heldBack);
}

void PictureBadge::tellName() {
    text_->tellName();
}

QString PictureBadge::text() const {
    return text_->text();
}

void PictureBadge::setColor(const QColor& color) {
    text_->setColor(color);
    glyph_->setColor(color);
}

QColor PictureBadge::color() const {
    return text_->color();
}

void PictureBadge::setSymbol(const std::optional<widgets::SymbolName>& symbol) {
    symbol_ = symbol;
    glyph_->setText(symbol ? widgets::Symbols::glyph(*symbol) : QString());
    glyph_->setVisible(symbol.has_value());
}

void PictureBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = rect();
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    const QColor fill(0, 0, 0, qRound(0.45 * 255));
    // Filled into a picture of its own over nothing, then laid over, a pixel comes out as filled
    // directly: the fill's colour weighed by its coverage, then blended. That holds on whole
    // device pixels of the same ratio only.
    if (!widgets::DevicePixels::mapsOntoWhole(painter)) {
        painter.fillPath(path, fill);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (capsule_.size() != pixels || capsule_.devicePixelRatio() != ratio) {
        capsule_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        capsule_.setDevicePixelRatio(ratio);
        capsule_.fill(Qt::transparent);
        QPainter shape(&capsule_);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.fillPath(path, fill);
    }
    painter.drawImage(QPointF(0, 0), capsule_);
}

} // namespace orvane::observe
