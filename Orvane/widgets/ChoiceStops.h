#pragma once
// A row of choices (a group of options, a row of tabs) is one Tab stop, as a radio group or a tab
// bar is: Tab enters it at the chosen choice (the first one that can be chosen when none is) and
// leaves it with the next Tab; Left and Right choose the next choice along the row, or, in a row whose
// choice takes long to show (a whole screen), only move the focus to it, for Space to choose.

class QWidget;

namespace orvane::widgets {

class ChoiceStops {
public:
    ChoiceStops() = delete;

    // Keeps the buttons of `row` read as choices (readAsChoice, its direct children, in the order they
    // were made) so from now on, as choices are added, enabled, shown or chosen.
    enum class Arrows { choose, move };
    static void keep(QWidget* row, Arrows arrows = Arrows::choose);
    // Moves the row's Tab stop to its chosen choice; a row that is not kept is left as it is.
    static void place(QWidget* row);
};

} // namespace orvane::widgets
