/*
 * Draws plain text as a clickable link: the size is measured from the text, enter and leave events
 * record the hover state, and painting picks underline and colour from the button's state.
 */
#include "updates/LinkButton.h"

#include "presentation/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace orvane::updates {

using presentation::Theme;

LinkButton::LinkButton(const QString& text, const QFont& font, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // A text 80 wide asks for 82. The fixed size policy keeps a layout from stretching the
    // clickable area beyond this.
    return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont drawn = font();
    // Keyboard focus underlines too, so someone tabbing sees where they are.
    drawn.setUnderline(hovered_ || hasFocus());
    painter.setFont(drawn);
    painter.setPen(isEnabled() ? (isDown() ? Theme::cyanDim() : Theme::cyan()) : Theme::textTertiary());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void LinkButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LinkButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace orvane::updates
