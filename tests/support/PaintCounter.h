#pragma once
// Counts the paints of the widgets it watches, and gathers the regions they painted, for tests and
// benchmarks that tell which parts of a screen were repainted.

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

namespace orvane::testing {

class PaintCounter : public QObject {
public:
    PaintCounter() = default;
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }

    int count = 0;
    // Every region painted, in the watched widgets' own coordinates.
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace orvane::testing
