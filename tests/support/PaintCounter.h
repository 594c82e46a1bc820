#pragma once
// Counts the paints of the widgets it watches, for tests and benchmarks that tell which parts of a
// screen were repainted.

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace orvane::testing {

class PaintCounter : public QObject {
public:
    PaintCounter() = default;
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace orvane::testing
