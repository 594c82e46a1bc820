#pragma once
// Tab goes through a window in reading order: top to bottom, and left to right along a row, panel by
// panel, whatever order its widgets were made in.
//
// The order is read from the widget tree: at each level the visible children are set in rows (a
// child whose top lies above the middle of the row's first child, or whose middle lies beside
// that child, is on that row) and each row left to right; a child's own Tab stops come where the
// child stands. So a column beside another is gone through whole before the next one, and a
// panel's controls stay together.
//
// `install` keeps every window's focus chain in that order: the chain is laid again just before a
// Tab or Backtab press moves the focus, so controls shown, hidden or moved since are in their place.

#include <QList>

class QWidget;

namespace orvane::widgets {

class ReadingOrder {
public:
    ReadingOrder() = delete;

    // The Tab stops below `root` (shown in it, without a focus proxy), in reading order.
    static QList<QWidget*> of(QWidget* root);
    // Chains the Tab stops below `root` in reading order.
    static void apply(QWidget* root);
    // Lays each window's focus chain in reading order at every Tab press from now on (once per
    // application; later calls do nothing).
    static void install();
};

} // namespace orvane::widgets
