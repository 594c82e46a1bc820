#pragma once
// What assistive technology reads of a combo box that is a choice, not a field: its chosen entry as
// its value, also where it is named by the label beside it, and that entry again when the operator
// changes it with the keys while the list is closed.
//
// A screen reader finds a combo box's value in the entry its list marks selected, which the Qt of
// this platform does not tell while the list is closed; it then reads the text the combo box shows,
// which it is given here. A change by the keys is said as a notification: the reader does not read
// a closed combo box's new entry of its own accord.

class QComboBox;

namespace orvane::widgets {

// Reads `combo` so from now on (nothing for an editable combo box, whose field says its text).
void readComboBox(QComboBox* combo);

// Leaves saying the entries the keys reach to whoever handles `combo`'s keys itself (a picker whose
// keys only move, widgets/ConfirmedChoice.h); its reading stays as above.
void sayKeyedChangesElsewhere(QComboBox* combo);

} // namespace orvane::widgets
