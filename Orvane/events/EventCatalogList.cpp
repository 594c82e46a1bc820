#include "events/EventCatalogList.h"

#include <QMouseEvent>

namespace orvane::events {

namespace {

// Marks the operator's input for as long as the view handles it.
class OperatorInput {
public:
    explicit OperatorInput(bool& flag)
        : flag_(flag)
        , before_(flag) {
        flag_ = true;
    }
    ~OperatorInput() { flag_ = before_; }
    OperatorInput(const OperatorInput&) = delete;
    OperatorInput& operator=(const OperatorInput&) = delete;

private:
    bool& flag_;
    bool before_;
};

} // namespace

EventCatalogList::EventCatalogList(QWidget* parent)
    : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void EventCatalogList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // The secondary click only opens the row's menu (through the context-menu event).
        event->accept();
        return;
    }
    if (!indexAt(event->position().toPoint()).isValid()) {
        // Empty space: no row is chosen any more, whatever the table showed.
        selectionModel()->clearSelection();
        emit cleared();
        event->accept();
        return;
    }
    OperatorInput input(byOperator_);
    QListView::mousePressEvent(event);
}

void EventCatalogList::mouseMoveEvent(QMouseEvent* event) {
    OperatorInput input(byOperator_);
    QListView::mouseMoveEvent(event);
}

void EventCatalogList::mouseReleaseEvent(QMouseEvent* event) {
    OperatorInput input(byOperator_);
    QListView::mouseReleaseEvent(event);
}

void EventCatalogList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    OperatorInput input(byOperator_);
    QListView::mouseDoubleClickEvent(event);
}

void EventCatalogList::keyPressEvent(QKeyEvent* event) {
    OperatorInput input(byOperator_);
    QListView::keyPressEvent(event);
}

void EventCatalogList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    if (!byOperator_) {
        return;
    }
    const QModelIndexList now = selectionModel()->selectedIndexes();
    if (now.isEmpty()) {
        emit cleared();
    } else {
        emit chosen(now.front());
    }
}

} // namespace orvane::events
