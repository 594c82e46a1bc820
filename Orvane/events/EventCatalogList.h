#pragma once
// The catalog's table of events: a list with uniform rows that tells only what the operator chose.
// It is a table of one column whose rows all have the same height, so a row put in or taken out
// costs the same however many rows there are (a list view lays every row out again).
//
// Its row selection is a picture of the model's selection, set by the screen. The operator changes
// it with the mouse and the keys: a click (or the arrow keys) on a row chooses it, a click on empty
// space or a Ctrl+click on the chosen row clears the choice; Home and End go to the first and the
// last row. Rows that leave or enter the list (a
// filter, a removal, new pages) move Qt's own current row and selection, and that is never told as a
// choice. A secondary click chooses nothing: it only asks for the row's menu.
//
// The second click of a double click acts on the row the first one was on, wherever rows moved
// between the two (a live event put first moves every row down under the pointer): its press,
// double click and release reach the table where that row is now. When that row left the list
// meanwhile, the second click does nothing.
//
// Rows inserted above what is shown, while the list is scrolled away from its top or the pointer is
// over it, leave the shown rows where they are on screen: the scroll position moves with the
// insertion, so what a click, a double click or a menu acts on is the row the operator aimed at.
// At the very top with the pointer elsewhere the new rows push the others down; a list held away
// from its top that way goes back to it when the pointer leaves, unless the operator scrolled. So does a list
// replaced as a whole (a reload) that still holds the event at the top of what is shown. Main thread only.
//
// Such an insertion repaints no more than it changes. At the top, the pixels on screen move down by
// the new rows and only the rows coming into view are painted (with the edges that other widgets
// draw over); scrolled away, nothing on screen changes and nothing is painted.

#include <QPersistentModelIndex>
#include <QTableView>
#include <optional>
#include <vector>

namespace orvane::events {

class EventCatalogList : public QTableView {
    Q_OBJECT
public:
    explicit EventCatalogList(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // Each row `height` pixels high and as wide as the viewport, never narrower than `minimumWidth`
    // (then the table scrolls sideways).
    void setRowSize(int minimumWidth, int height);

signals:
    // The operator chose the row at `index`.
    void chosen(const QModelIndex& index);
    // The operator cleared the choice.
    void cleared();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void updateGeometries() override;
    void doItemsLayout() override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void rowsAboutToBeInserted(const QModelIndex& parent, int start, int end);
    void aboutToReset();
    void afterReset();
    // Scrolls so the row at `index` is `top` pixels from the viewport's top again.
    void keepAt(const QModelIndex& index, int top);
    // Lays the rows out now without repainting the viewport: the caller repaints what changed.
    void layOutQuietly();
    // Moves the viewport's pixels down by `dy` and repaints what comes into view, and what widgets
    // stacked above the viewport cover (their pixels cannot be moved).
    void moveShownRows(int dy);
    // The part of the viewport that widgets stacked above it cover, in its coordinates.
    QRegion coveredPart() const;
    // Starts a new click, or finds it the second of a double click; false when that click is to
    // be dropped (its row is gone).
    bool followPress(const QMouseEvent& event);
    // Hands `event` to the table, moved to where the first click's row is now while it belongs to
    // the second click of a double click.
    template <typename Handler>
    void deliver(QMouseEvent* event, Handler handler);

    // How an insertion being made changes what is on screen.
    enum class Insertion {
        // Anything: the whole viewport is painted again.
        repaint,
        // At the top of a list shown from its top: the shown rows move down.
        intoView,
        // Above a list scrolled away from its top: nothing on screen moves.
        aboveView,
    };
    Insertion insertion_ = Insertion::repaint;
    bool quietLayout_ = false;
    bool keepPixels_ = false;
    // The list was at its top when rows came in under the pointer, and keeps them out of view.
    bool heldAtTop_ = false;

    // The top row on screen before an insertion above it, and how far from the top it was.
    QPersistentModelIndex anchor_;
    int anchorTop_ = 0;
    // The same across a reset: the top row's event id.
    QString resetAnchor_;
    int resetAnchorTop_ = 0;
    std::vector<QMetaObject::Connection> anchoring_;
    int minimumWidth_ = 0;
    // Set while the view handles the operator's input, so a selection change it makes is a choice.
    bool byOperator_ = false;

    // The last click that started on its own (not as the second of a double click).
    struct FirstClick {
        QPersistentModelIndex row;
        bool onRow = false;
        // Where its row's top was in the viewport.
        int rowTop = 0;
        QPoint at;
        quint64 timestamp = 0;
    };
    FirstClick firstClick_;
    // While the second click of a double click is being handled: how far its events are moved
    // (nothing when they are dropped).
    std::optional<int> secondClickShift_;
    bool inSecondClick_ = false;
    // The timestamp of the last press followed.
    quint64 followed_ = 0;
    // The application's numbers of the last two presses the list received (see OperatorPress).
    quint64 lastPressSeen_ = 0;
    quint64 pressSeenBefore_ = 0;
    // Whether the press before the current one was received by the list too.
    bool sawPressBefore();
};

} // namespace orvane::events
