#pragma once
// What a text field tells assistive technology of its text. The Qt of this platform answers a
// screen reader's question for the attributes around a character of a line edit with an empty run
// (from the character to itself), and a reader that reads a field by runs then drops its last
// character: "Este computado" for "Este computador". Each line edit is offered here as an editable
// text whose one run of attributes spans its whole text; all else reads as Qt's own does (the shown
// text, stars for a password, the placeholder as its description while it has none of its own, after
// the word that says it is empty while it is).

namespace orvane::widgets {

class FieldReading {
public:
    FieldReading() = delete;

    // From now on, for every line edit of the application (once; later calls do nothing).
    static void install();

    // Said of an empty field after its name, before its placeholder.
    static constexpr const char* emptyWord = "Vazio";
};

} // namespace orvane::widgets
