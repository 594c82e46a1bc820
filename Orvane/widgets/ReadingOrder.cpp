/*
 * Works out a Tab order from where widgets lie and writes it into Qt's focus chain at each Tab
 * press. An application-wide event filter sees the press before the focus widget does, has that
 * window's chain laid again and lets the event go on, so the focus then moves along the new order.
 * The order comes from a recursive walk that sorts each parent's children into rows, and nothing
 * is cached between presses.
 */
#include "widgets/ReadingOrder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

namespace orvane::widgets {

namespace {

bool isTabStop(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && widget->focusProxy() == nullptr;
}

// The visible children of `parent` (windows of their own left out), in reading order.
QList<QWidget*> childrenInReadingOrder(const QWidget* parent) {
    QList<QWidget*> kids;
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // isHidden reads the child's own flag, so an order can also be worked out for a window not
        // yet shown.
        if (child != nullptr && !child->isWindow() && !child->isHidden()) {
            kids.append(child);
        }
    }
    // Sorting by top first lets each row be taken as one unbroken stretch of the list; equal tops
    // keep their child order.
    std::stable_sort(kids.begin(), kids.end(), [](const QWidget* a, const QWidget* b) {
        return a->geometry().top() < b->geometry().top();
    });
    QList<QWidget*> ordered;
    ordered.reserve(kids.size());
    for (qsizetype start = 0; start < kids.size();) {
        const QRect first = kids[start]->geometry();
        const int middle = first.top() + first.height() / 2;
        qsizetype end = start + 1;
        // On the row: its top above the first's middle, or its middle beside the first.
        const auto onRow = [&](const QRect& g) {
            const int itsMiddle = g.top() + g.height() / 2;
            // With a first child at top 10 and height 40, the middle is 30 and the bottom 49. A
            // child at top 32 and height 20 has its middle at 42 and joins the row; at top 45 its
            // middle is 55 and it starts another.
            return g.top() <= middle || itsMiddle <= first.bottom();
        };
        // Each child is compared with the row's first one, not its neighbour, so a staircase of
        // children cannot stretch the row step by step.
        while (end < kids.size() && onRow(kids[end]->geometry())) {
            ++end;
        }
        QList<QWidget*> row = kids.mid(start, end - start);
        std::stable_sort(row.begin(), row.end(), [](const QWidget* a, const QWidget* b) {
            return a->geometry().left() < b->geometry().left();
        });
        ordered.append(row);
        start = end;
    }
    return ordered;
}

void collect(const QWidget* parent, QList<QWidget*>& out) {
    for (QWidget* child : childrenInReadingOrder(parent)) {
        // A widget comes before the stops inside it, and its whole subtree before its next
        // sibling.
        if (isTabStop(child)) {
            out.append(child);
        }
        collect(child, out);
    }
}

class TabPressWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Once per press: on its way to the window's focus widget, not as it goes up to the parents.
        if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->focusWidget() == watched) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            // Shift is not excluded, since Shift+Tab arrives as Backtab.
            if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                ReadingOrder::apply(static_cast<QWidget*>(watched)->window());
            }
        }
        // False lets the press go on to the focus widget.
        return false;
    }
};

} // namespace

QList<QWidget*> ReadingOrder::of(QWidget* root) {
    QList<QWidget*> out;
    collect(root, out);
    return out;
}

void ReadingOrder::apply(QWidget* root) {
    const QList<QWidget*> stops = of(root);
    for (qsizetype i = 1; i < stops.size(); ++i) {
        // Each call places the second widget right after the first, so the pairs are laid from the
        // front.
        QWidget::setTabOrder(stops[i - 1], stops[i]);
    }
}

void ReadingOrder::install() {
    // The static initialiser runs once, so the application object must exist by the first call; it
    // owns the filter.
    static TabPressWatch* const watch = [] {
        auto* made = new TabPressWatch(qApp);
        qApp->installEventFilter(made);
        return made;
    }();
    (void)watch;
}

} // namespace orvane::widgets
