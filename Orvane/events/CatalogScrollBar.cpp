#include "events/CatalogScrollBar.h"

#include <QEvent>
#include <QStyle>

namespace orvane::events {

CatalogScrollBar::CatalogScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

const QStyleOptionSlider& CatalogScrollBar::styleOption() const {
    if (!optionKnown_) {
        initStyleOption(&option_);
        optionKnown_ = true;
        return option_;
    }
    // The slider's own numbers change without an event: they are read each time.
    option_.orientation = orientation();
    option_.minimum = minimum();
    option_.maximum = maximum();
    option_.sliderPosition = sliderPosition();
    option_.sliderValue = value();
    option_.singleStep = singleStep();
    option_.pageStep = pageStep();
    option_.upsideDown = invertedAppearance();
    option_.state.setFlag(QStyle::State_Horizontal, orientation() == Qt::Horizontal);
    return option_;
}

CatalogScrollBar::Look CatalogScrollBar::look() const {
    const QStyleOptionSlider& option = styleOption();
    Look now;
    now.handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    now.atMinimum = sliderPosition() <= minimum();
    now.atMaximum = sliderPosition() >= maximum();
    now.down = isSliderDown();
    return now;
}

bool CatalogScrollBar::event(QEvent* event) {
    // What the option takes from the widget (its size, style, palette, font, direction and state)
    // changes only with an event to it; a paint changes none of it.
    if (event->type() != QEvent::Paint) {
        optionKnown_ = false;
    }
    return QScrollBar::event(event);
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
