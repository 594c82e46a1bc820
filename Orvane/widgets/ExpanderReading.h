#pragma once
// What assistive technology reads of a button that opens and closes a part of the page under it (a
// group of measurements, an inspector group, a history): a push button that is expandable, expanded
// while the part shows. One reading for every such control, whether it is a checkable button (open
// while checked) or a plain one whose screen says when it opens (`setExpanderOpen`); a screen reader
// says "collapsed" or "expanded" as the control is reached and again as it is pressed.

class QAbstractButton;

namespace orvane::widgets {

// Reads `button` as an expander from now on.
void readAsExpander(QAbstractButton* button);

// Marks a plain (not checkable) expander open or closed, telling assistive technology of a change.
void setExpanderOpen(QAbstractButton* button, bool open);

// Whether `button`, read as an expander, says it is open.
bool expanderOpen(const QAbstractButton* button);

} // namespace orvane::widgets
