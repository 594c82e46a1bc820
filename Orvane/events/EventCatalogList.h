#pragma once
// The catalog's table of events: a list with uniform rows that tells only what the operator chose.
//
// Its row selection is a picture of the model's selection, set by the screen. The operator changes
// it with the mouse and the keys: a click (or the arrow keys) on a row chooses it, a click on empty
// space or a Ctrl+click on the chosen row clears the choice. Rows that leave or enter the list (a
// filter, a removal, new pages) move Qt's own current row and selection, and that is never told as a
// choice. A secondary click chooses nothing: it only asks for the row's menu. Main thread only.

#include <QListView>

namespace orvane::events {

class EventCatalogList : public QListView {
    Q_OBJECT
public:
    explicit EventCatalogList(QWidget* parent = nullptr);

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
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    // Set while the view handles the operator's input, so a selection change it makes is a choice.
    bool byOperator_ = false;
};

} // namespace orvane::events
