#include "events/CatalogScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace orvane::events {

CatalogScrollBar::CatalogScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

CatalogScrollBar::Look CatalogScrollBar::look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look now;
    now.handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    now.atMinimum = sliderPosition() <= minimum();
    now.atMaximum = sliderPosition() >= maximum();
    now.down = isSliderDown();
    return now;
}

void CatalogScrollBar::sliderChange(SliderChange change) {
    // Compared with what the last paint showed: a change that a later one undoes before the paint
    // still has its repaint coming, which then shows the bar as it is.
    if (known_ && look() == painted_) {
        return;
    }
    ++repaintsAsked_;
    QScrollBar::sliderChange(change);
}

void CatalogScrollBar::paintEvent(QPaintEvent* event) {
    painted_ = look();
    known_ = true;
    QScrollBar::paintEvent(event);
}

} // namespace orvane::events
