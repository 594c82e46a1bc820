#pragma once
// A slider whose groove takes the knob to the point clicked, as the timeline of a video player
// does; the press then holds the knob, which follows the pointer until the button is let go.

#include <QSlider>

namespace orvane::widgets {

class PointerSlider : public QSlider {
    Q_OBJECT

public:
    explicit PointerSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The value under `point`, in the slider's coordinates: where the middle of the knob would be.
    int valueAt(QPoint point) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // A click on the groove took the knob to `value`, just before the press holds the knob.
    virtual void jumpedTo(int value);
};

} // namespace orvane::widgets
