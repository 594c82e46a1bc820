#include "events/EventCatalogList.h"

#include "events/CatalogScrollBar.h"
#include "events/EventListModel.h"
#include "platform/OperatorPress.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <utility>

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
    : QTableView(parent) {
    // A live event put first lengthens the list without moving the handle: the bar is not repainted.
    setVerticalScrollBar(new CatalogScrollBar(Qt::Vertical, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab leaves the table, as it leaves a list.
    setTabKeyNavigation(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The operator's own scrolling decides where the list stands from then on.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { heldAtTop_ = false; });
}

void EventCatalogList::setRowSize(int minimumWidth, int height) {
    minimumWidth_ = minimumWidth;
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
    updateGeometries();
}

void EventCatalogList::updateGeometries() {
    QTableView::updateGeometries();
    // The one column fills the viewport; resizing it comes back here once, with nothing to change.
    const int width = std::max(viewport()->width(), minimumWidth_);
    if (model() && model()->columnCount() > 0 && horizontalHeader()->sectionSize(0) != width) {
        horizontalHeader()->resizeSection(0, width);
    }
}

void EventCatalogList::setModel(QAbstractItemModel* model) {
    for (const QMetaObject::Connection& connection : anchoring_) {
        disconnect(connection);
    }
    anchoring_.clear();
    QTableView::setModel(model);
    if (model) {
        anchoring_.push_back(connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                     &EventCatalogList::rowsAboutToBeInserted));
        anchoring_.push_back(
            connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &EventCatalogList::aboutToReset));
        anchoring_.push_back(
            connect(model, &QAbstractItemModel::modelReset, this, &EventCatalogList::afterReset));
    }
}

void EventCatalogList::rowsAboutToBeInserted(const QModelIndex& parent, int start, int) {
    anchor_ = QPersistentModelIndex();
    insertion_ = Insertion::repaint;
    if (parent.isValid()) {
        return;
    }
    // Only a shown list scrolled by pixels moves what is on screen (a hidden one lays out when shown).
    const bool shown = isVisible() && verticalScrollMode() == QAbstractItemView::ScrollPerPixel;
    if (shown) {
        // A layout asked for earlier repaints as it asked: only the insertion's own is made quietly.
        executeDelayedItemsLayout();
    }
    const bool pointed = viewport()->underMouse();
    if (verticalScrollBar()->value() <= 0 && !pointed) {
        // At the very top the new rows come into view, unless the pointer is on a row.
        if (start == 0 && shown) {
            insertion_ = Insertion::intoView;
        }
        return;
    }
    const QModelIndex top = indexAt(QPoint(0, 0));
    if (!top.isValid() || start > top.row()) {
        // Below the top row: nothing on screen above them moves.
        return;
    }
    anchor_ = top;
    anchorTop_ = visualRect(top).top();
    if (shown) {
        insertion_ = Insertion::aboveView;
    }
    // What the operator aims at stays under the pointer: the rows above wait out of view until it
    // leaves the list.
    if (verticalScrollBar()->value() <= 0) {
        heldAtTop_ = true;
    }
}

bool EventCatalogList::viewportEvent(QEvent* event) {
    // Back to the top the list was held away from, once the pointer has left it (a menu opened
    // from a row takes the pointer too: its row stays until the menu closes).
    if (event->type() == QEvent::Leave && heldAtTop_ && QApplication::activePopupWidget() == nullptr) {
        heldAtTop_ = false;
        verticalScrollBar()->setValue(0);
    }
    return QTableView::viewportEvent(event);
}

void EventCatalogList::rowsInserted(const QModelIndex& parent, int start, int end) {
    QTableView::rowsInserted(parent, start, end);
    const Insertion insertion = std::exchange(insertion_, Insertion::repaint);
    const QPersistentModelIndex anchor = std::exchange(anchor_, QPersistentModelIndex());
    switch (insertion) {
    case Insertion::repaint:
        if (anchor.isValid()) {
            keepAt(anchor, anchorTop_);
        }
        return;
    case Insertion::intoView: {
        const int first = rowViewportPosition(start);
        layOutQuietly();
        moveShownRows(rowViewportPosition(end + 1) - first);
        return;
    }
    case Insertion::aboveView:
        layOutQuietly();
        if (anchor.isValid()) {
            // The rows and the scroll position move together: the pixels on screen stay right.
            keepPixels_ = true;
            keepAt(anchor, anchorTop_);
            keepPixels_ = false;
        }
        return;
    }
}

void EventCatalogList::layOutQuietly() {
    quietLayout_ = true;
    executeDelayedItemsLayout();
    quietLayout_ = false;
}

void EventCatalogList::doItemsLayout() {
    if (!quietLayout_) {
        QTableView::doItemsLayout();
        return;
    }
    // Rows of one height were put in: of the table's geometry only the vertical scroll range
    // changes (the headers are hidden and the column keeps its width), so the table's own layout,
    // which measures its margins, headers and bars again and repaints the whole viewport, is not
    // made. A bar that now has to appear (or go) lays the area out again when it does.
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, verticalHeader()->length() - viewport()->height()));
}

void EventCatalogList::scrollContentsBy(int dx, int dy) {
    if (keepPixels_ && dx == 0) {
        // The rows are laid out at the new position already; only the header's offset follows.
        verticalHeader()->setOffset(verticalScrollBar()->value());
        return;
    }
    QTableView::scrollContentsBy(dx, dy);
}

QRegion EventCatalogList::coveredPart() const {
    const QWidget* area = viewport();
    const QRect shown = area->rect();
    QRegion covered;
    // Where the viewport's origin is in the coordinates of the level's parent.
    QPoint origin;
    for (const QWidget* level = area; level && !level->isWindow(); level = level->parentWidget()) {
        origin += level->pos();
        const QRect under = shown.translated(origin);
        const QObjectList& siblings = level->parentWidget()->children();
        // Widgets are stacked in the order of their parent's children: those after it are above.
        for (auto at = siblings.begin() + siblings.indexOf(level) + 1; at != siblings.end(); ++at) {
            if (!(*at)->isWidgetType()) {
                continue;
            }
            const auto* sibling = static_cast<const QWidget*>(*at);
            // One beside the viewport covers none of it (nothing it draws reaches past its rectangle).
            if (sibling->isWindow() || !sibling->isVisible() || !sibling->geometry().intersects(under)) {
                continue;
            }
            const QRegion shape = sibling->mask().isEmpty() ? QRegion(sibling->rect()) : sibling->mask();
            covered += shape.translated(sibling->pos() - origin);
        }
    }
    return covered & shown;
}

void EventCatalogList::moveShownRows(int dy) {
    QWidget* area = viewport();
    const QRegion all(area->rect());
    // The largest rectangle that nothing covers is moved; a covered part would make Qt repaint all.
    QRect moved;
    for (const QRect& part : all - coveredPart()) {
        if (qint64(part.width()) * part.height() > qint64(moved.width()) * moved.height()) {
            moved = part;
        }
    }
    if (dy <= 0 || moved.height() <= dy) {
        area->update();
        return;
    }
    area->scroll(0, dy, moved);
    const QRegion rest = all - moved;
    if (!rest.isEmpty()) {
        area->update(rest);
    }
}

void EventCatalogList::aboutToReset() {
    resetAnchor_.clear();
    if (verticalScrollBar()->value() <= 0) {
        return;
    }
    const QModelIndex top = indexAt(QPoint(0, 0));
    if (top.isValid()) {
        resetAnchor_ = top.data(EventListModel::IdRole).toString();
        resetAnchorTop_ = visualRect(top).top();
    }
}

void EventCatalogList::afterReset() {
    const QString id = std::exchange(resetAnchor_, QString());
    if (id.isEmpty() || !model()) {
        return;
    }
    const QModelIndexList found =
        model()->match(model()->index(0, 0), EventListModel::IdRole, id, 1, Qt::MatchExactly);
    if (!found.isEmpty()) {
        keepAt(found.front(), resetAnchorTop_);
    }
}

void EventCatalogList::keepAt(const QModelIndex& index, int top) {
    // Lay the rows out now, so the row keeps its place before anything is painted or clicked.
    executeDelayedItemsLayout();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + visualRect(index).top() - top);
}

bool EventCatalogList::sawPressBefore() {
    const std::optional<platform::OperatorPress::Press> press = platform::OperatorPress::current();
    if (!press) {
        // Presses are not watched: Qt's word that this is a double click is all there is.
        return true;
    }
    if (press->serial != lastPressSeen_) {
        pressSeenBefore_ = lastPressSeen_;
        lastPressSeen_ = press->serial;
    }
    return pressSeenBefore_ != 0 && pressSeenBefore_ + 1 == lastPressSeen_;
}

bool EventCatalogList::followPress(const QMouseEvent& event) {
    sawPressBefore();
    // Qt hands a widget the second press of a double click as the double click alone; should the
    // press come too, both are one press.
    if (event.timestamp() != 0 && event.timestamp() == followed_) {
        return !inSecondClick_ || secondClickShift_.has_value();
    }
    followed_ = event.timestamp();
    const QPoint at = event.position().toPoint();
    const bool second = event.timestamp() != 0 && firstClick_.timestamp != 0 &&
                        platform::OperatorPress::sameIntent(firstClick_.timestamp, event.timestamp()) &&
                        (at - firstClick_.at).manhattanLength() <= QApplication::startDragDistance();
    if (second && firstClick_.onRow) {
        inSecondClick_ = true;
        secondClickShift_ = firstClick_.row.isValid()
                                ? std::optional<int>(visualRect(firstClick_.row).top() - firstClick_.rowTop)
                                : std::nullopt;
        // A third press is a new click again.
        firstClick_.timestamp = 0;
        return secondClickShift_.has_value();
    }
    inSecondClick_ = false;
    secondClickShift_.reset();
    const QModelIndex row = indexAt(at);
    firstClick_ =
        FirstClick{row, row.isValid(), row.isValid() ? visualRect(row).top() : 0, at, event.timestamp()};
    return true;
}

template <typename Handler>
void EventCatalogList::deliver(QMouseEvent* event, Handler handler) {
    if (!inSecondClick_ || !secondClickShift_ || *secondClickShift_ == 0) {
        handler(event);
        return;
    }
    const QPointF shift(0, *secondClickShift_);
    QMouseEvent moved(event->type(), event->position() + shift, event->scenePosition() + shift,
                      event->globalPosition() + shift, event->button(), event->buttons(), event->modifiers(),
                      event->pointingDevice());
    moved.setTimestamp(event->timestamp());
    handler(&moved);
    event->setAccepted(moved.isAccepted());
}

void EventCatalogList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // The secondary click only opens the row's menu (through the context-menu event).
        event->accept();
        return;
    }
    if (!followPress(*event)) {
        event->accept();
        return;
    }
    if (!inSecondClick_ && !indexAt(event->position().toPoint()).isValid()) {
        // Empty space: no row is chosen any more, whatever the table showed.
        selectionModel()->clearSelection();
        emit cleared();
        event->accept();
        return;
    }
    OperatorInput input(byOperator_);
    deliver(event, [this](QMouseEvent* e) { QTableView::mousePressEvent(e); });
}

void EventCatalogList::mouseMoveEvent(QMouseEvent* event) {
    if (inSecondClick_ && !secondClickShift_) {
        event->accept();
        return;
    }
    OperatorInput input(byOperator_);
    deliver(event, [this](QMouseEvent* e) { QTableView::mouseMoveEvent(e); });
}

void EventCatalogList::mouseReleaseEvent(QMouseEvent* event) {
    if (inSecondClick_ && !secondClickShift_) {
        if (event->buttons() == Qt::NoButton) {
            inSecondClick_ = false;
        }
        event->accept();
        return;
    }
    OperatorInput input(byOperator_);
    deliver(event, [this](QMouseEvent* e) { QTableView::mouseReleaseEvent(e); });
    if (event->buttons() == Qt::NoButton) {
        inSecondClick_ = false;
        secondClickShift_.reset();
    }
}

void EventCatalogList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !followPress(*event)) {
        event->accept();
        return;
    }
    if (!inSecondClick_ && !sawPressBefore()) {
        // The first press of this double click did not reach the list (it landed on a sheet that
        // closed over the list, say): the second one, on the row it uncovered, presses nothing.
        event->accept();
        return;
    }
    OperatorInput input(byOperator_);
    deliver(event, [this](QMouseEvent* e) { QTableView::mouseDoubleClickEvent(e); });
}

void EventCatalogList::keyPressEvent(QKeyEvent* event) {
    OperatorInput input(byOperator_);
    // One column: Home and End go to the first and the last row, as in a list (a table moves them
    // along the row, where they go nowhere).
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        QKeyEvent toEdge(event->type(), event->key(), event->modifiers() | Qt::ControlModifier, event->text(),
                         event->isAutoRepeat(), static_cast<ushort>(event->count()));
        QTableView::keyPressEvent(&toEdge);
        event->setAccepted(toEdge.isAccepted());
        return;
    }
    QTableView::keyPressEvent(event);
}

void EventCatalogList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // A table tells assistive technology that the focus went to its new current row even when the
    // focus is elsewhere, and a screen reader then reads the row as where the operator is: the row
    // the screen marks for the event shown (the screen opening, a choice made in the inspector) is
    // told as the focus only while the table holds it.
    if (hasFocus()) {
        QTableView::currentChanged(current, previous);
    } else {
        QAbstractItemView::currentChanged(current, previous);
    }
}

void EventCatalogList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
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
