#pragma once
// What assistive technology reads of a row of buttons of which one is chosen: a row of page tabs
// (the sections of a window, the pages of a panel), the chosen one selected, or a group of options
// (a playback rate, a kind of region), read as radio buttons, the chosen one checked. The row is
// named for what it chooses, so a screen reader says which choice the buttons make.

#include <QString>

class QAbstractButton;
class QObject;
class QWidget;

namespace orvane::widgets {

enum class ChoiceKind {
    tabs,    // page tabs in a tab row
    options, // radio buttons in a named group
};

// Reads `row` as a row of `kind` named `name`, and each of `buttons` inside it as one of its
// choices: chosen while it is checked (a checkable button) or while `setChoiceChosen` says so.
void readAsChoices(QWidget* row, ChoiceKind kind, const QString& name);
void readAsChoice(QAbstractButton* button, ChoiceKind kind);

// Marks a choice that is not checkable chosen or not, telling assistive technology of a change.
void setChoiceChosen(QAbstractButton* button, bool chosen);

// Whether `object` is read as a choice, and whether that choice is chosen.
bool isChoice(const QObject* object);
bool choiceChosen(const QAbstractButton* button);

} // namespace orvane::widgets
