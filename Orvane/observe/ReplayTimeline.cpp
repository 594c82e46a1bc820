#include "observe/ReplayTimeline.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace orvane::observe {

ReplayTimeline::ReplayTimeline(QWidget* parent)
    : PointerSlider(Qt::Horizontal, parent) {
    setTracking(true);
    wheelRest_.setSingleShot(true);
    wheelRest_.setInterval(wheelRestMs);
    connect(&wheelRest_, &QTimer::timeout, this, [this] { finish(); });
    connect(this, &QSlider::sliderPressed, this, [this] { begin(); });
    connect(this, &QSlider::sliderMoved, this, [this](int position) {
        begin();
        emit scrubMoved(position);
    });
    connect(this, &QSlider::sliderReleased, this, [this] { finish(); });
    connect(this, &QSlider::actionTriggered, this, [this](int action) { stepped(action); });
}

void ReplayTimeline::stepped(int action) {
    // A drag reports itself through sliderMoved and a click on the track through `jumpedTo`; every
    // other action is a step of a key or of the wheel, whose new position is already the slider's.
    if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction ||
        isSliderDown()) {
        return;
    }
    begin();
    emit scrubMoved(sliderPosition());
}

void ReplayTimeline::jumpedTo(int value) {
    begin();
    emit scrubMoved(value);
}

void ReplayTimeline::begin() {
    if (!scrubbing_) {
        scrubbing_ = true;
        emit scrubStarted();
    }
}

void ReplayTimeline::finish() {
    wheelRest_.stop();
    if (scrubbing_ && !isSliderDown()) {
        scrubbing_ = false;
        emit scrubFinished();
    }
}

void ReplayTimeline::keyReleaseEvent(QKeyEvent* event) {
    QSlider::keyReleaseEvent(event);
    // A held key repeats its press and release; only letting it go ends the scrub.
    if (!event->isAutoRepeat()) {
        finish();
    }
}

void ReplayTimeline::mouseReleaseEvent(QMouseEvent* event) {
    PointerSlider::mouseReleaseEvent(event);
    finish();
}

void ReplayTimeline::wheelEvent(QWheelEvent* event) {
    QSlider::wheelEvent(event);
    if (scrubbing_) {
        wheelRest_.start();
    }
}

void ReplayTimeline::focusOutEvent(QFocusEvent* event) {
    QSlider::focusOutEvent(event);
    finish();
}

void ReplayTimeline::hideEvent(QHideEvent* event) {
    QSlider::hideEvent(event);
    setSliderDown(false);
    finish();
}

void ReplayTimeline::changeEvent(QEvent* event) {
    QSlider::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        setSliderDown(false);
        finish();
    }
}

} // namespace orvane::observe
