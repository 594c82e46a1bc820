/*
 * Turns a left press outside the knob into a jump to that point, then hands the same press to
 * QSlider to start the drag. Positions come from the style's own groove and knob rectangles, so
 * the mapping follows whatever style draws the slider.
 */
#include "widgets/PointerSlider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace orvane::widgets {

PointerSlider::PointerSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {}

int PointerSlider::valueAt(QPoint point) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const bool across = orientation() == Qt::Horizontal;
    const int length = across ? handle.width() : handle.height();
    const int start = across ? groove.left() : groove.top();
    const int span = (across ? groove.width() : groove.height()) - length;
    // Measured to the knob's leading edge, hence the half length: with a groove from 0 that is 200
    // long and a knob of 20, the span is 180 and a press at 100 gives 90, halfway through the
    // range.
    const int at = (across ? point.x() : point.y()) - start - length / 2;
    // Presses beyond either end clamp to that end's value, and the span stays at least 1 when the
    // knob fills the groove.
    return QStyle::sliderValueFromPosition(minimum(), maximum(), at, std::max(span, 1), option.upsideDown);
}

void PointerSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled() && maximum() > minimum()) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        if (!handle.contains(event->position().toPoint())) {
            const int value = valueAt(event->position().toPoint());
            // Must come before the base call, which tests the press against the knob's current
            // place.
            setSliderPosition(value);
            jumpedTo(value);
        }
    }
    // The knob now lies under the pointer, so the press takes hold of it.
    QSlider::mousePressEvent(event);
}

// Does nothing by default; a subclass overrides it to act on the jump.
void PointerSlider::jumpedTo(int) {}

} // namespace orvane::widgets
