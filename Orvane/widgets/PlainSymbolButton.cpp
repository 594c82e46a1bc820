/*
 * Shows a button as one glyph of the symbol font. Glyph and font are stored as the button's own
 * text and font at construction, so the size hint measures exactly what painting draws. The fixed
 * size policy keeps layouts to that hint, and a new colour only repaints because it cannot change
 * the size.
 */
#include "widgets/PlainSymbolButton.h"

#include "presentation/Theme.h"
#include "widgets/FocusRing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace orvane::widgets {

using presentation::Theme;

namespace {

constexpr qreal kPressedOpacity = 0.5;

qreal fontSize(const QFont& font) {
    // A QFont sized in points reports a pixel size of -1, so the point size is taken instead.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

} // namespace

PlainSymbolButton::PlainSymbolButton(const SymbolName& symbol, const QString& name, const QFont& font,
                                     const QColor& color, QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(symbol)
    , color_(color) {
    setFont(Symbols::font(fontSize(font)));
    setText(Symbols::glyph(symbol));
    setAccessibleName(name);
    setCursor(Qt::ArrowCursor);
    // Tab reaches the button, but a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlainSymbolButton::setColor(const QColor& color) {
    if (color != color_) {
        color_ = color;
        update();
    }
}

QSize PlainSymbolButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The larger measure, rounded up so the glyph is not clipped: 14.2 wide and 17.6 high gives 18
    // by 18.
    const qreal side = std::ceil(std::max(metrics.horizontalAdvance(text()), metrics.height()));
    return QSize(static_cast<int>(side), static_cast<int>(side));
}

void PlainSymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(isDown() ? Theme::withOpacity(color_, kPressedOpacity) : color_);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    paintFocusRing(painter, *this, QRectF(rect()), 4);
}

} // namespace orvane::widgets
