#pragma once
// The catalog's scroll bar: repainted only when what it shows changes. A scroll bar repaints
// itself at any change of its range, and a live event put first lengthens the list by one row;
// over a long list that moves neither the handle nor the ends, so the bar looks the same and a
// repaint (its gradients are drawn anew each time) would be time spent for nothing on every live
// event. Main thread only.

#include <QRect>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace orvane::events {

class CatalogScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit CatalogScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // How many changes of the range, value or steps asked for a repaint (tests).
    int repaintsAsked() const { return repaintsAsked_; }

protected:
    bool event(QEvent* event) override;
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What a paint shows: where the handle is, whether the ends can still be scrolled to, and whether
    // the handle is held.
    struct Look {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool down = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
    // The style option of the bar as it is now, kept between calls (a change of the range comes with
    // every live event, and filling a whole option each time copies its palette and font).
    const QStyleOptionSlider& styleOption() const;

    mutable QStyleOptionSlider option_;
    mutable bool optionKnown_ = false;

    // What the last paint showed, once there was one.
    Look painted_;
    bool known_ = false;
    int repaintsAsked_ = 0;
};

} // namespace orvane::events
