#pragma once
// A text field that takes the focus is told focused before its caret moves. Qt lets the field
// handle its focus (placing the caret, selecting the text on Tab) before it tells assistive
// technology of the new focus, and a screen reader that hears of a caret in a field it has not heard
// of takes the caret for the focus and says nothing of the field: an empty field is entered without
// a word. While assistive technology listens, each line edit handles its focus a moment later, once
// the focus has been told.

namespace orvane::widgets {

class FieldFocusOrder {
public:
    FieldFocusOrder() = delete;

    // From now on, for every line edit of the application (once; later calls do nothing).
    static void install();
};

} // namespace orvane::widgets
