#pragma once
// The replay's timeline: a slider over the file's duration whose every way of moving the knob is one
// scrub that reaches the engine once, at its end. A drag ends on release; arrow and page keys (held
// down or pressed again) end when the key is let go; a click on the track takes the knob to the
// point clicked and holds it there, so the scrub ends when the button is released; the wheel ends once it has
// rested a moment. Losing the focus, being hidden or disabled ends a scrub too, so none is left open.

#include "widgets/PointerSlider.h"

#include <QTimer>

namespace orvane::observe {

class ReplayTimeline : public widgets::PointerSlider {
    Q_OBJECT

public:
    explicit ReplayTimeline(QWidget* parent = nullptr);

    // True from the first move of a scrub to its end.
    bool scrubbing() const { return scrubbing_; }

    // How long the wheel must rest before its scrub ends.
    static constexpr int wheelRestMs = 400;

signals:
    // A scrub began at the knob's position; then it moved to `position`; then it ended there.
    void scrubStarted();
    void scrubMoved(int position);
    void scrubFinished();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void jumpedTo(int value) override;

private:
    void stepped(int action);
    void begin();
    void finish();

    bool scrubbing_ = false;
    QTimer wheelRest_;
};

} // namespace orvane::observe
