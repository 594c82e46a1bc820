#pragma once
// Tells assistive technology of an outcome without moving the keyboard focus: a screen reader
// speaks the text once, as a notification, the moment it is said ("notificação Evento marcado.").
//
// Each text is a small sign of its own in the window it concerns: an invisible child whose
// accessible role is a notification, shown as it is made, which is what a screen reader speaks on
// sight (it reads the sign's name a moment later, so a sign is never renamed: the next text is a
// new sign). A sign takes no focus, no pointer input and no room, draws nothing, and goes again
// after a while; a few at most are kept per window.
//
// A text waits for the application to settle before its sign shows: an outcome comes with the
// changes its own action makes (a sheet that closes, a list built again, a column that goes), and a
// screen reader that is sent hundreds of changes at once drops what comes amid them. So the sign
// shows once no view has been shown, hidden, added or removed for a moment (or after a longest
// wait, should the application never settle), after every change the action made; texts said
// meanwhile show in the order they were said.

#include <QString>

class QWidget;

namespace orvane::widgets {

class Announcement {
public:
    Announcement() = delete;

    // How long a sign stays, so that a screen reader that is busy still finds it to read.
    static constexpr int keptMs = 15000;
    // Signs kept per window; a later one takes the place of the oldest.
    static constexpr int keptPerWindow = 6;

    // How long the application goes without a view shown, hidden, added or removed before what
    // waits is said; and the longest a text waits for that.
    static constexpr int quietMs = 300;
    static constexpr int longestWaitMs = 3000;

    // Says `text` (trimmed; nothing when empty) in the window of `near`, or in the active window
    // when `near` is null or not shown; for a dialog, in the window it stands over. The window is
    // chosen now; the sign shows once the application settles (in the active window, should that
    // window be hidden by then; not at all, should it be gone).
    static void say(QWidget* near, const QString& text);

    // Whether a text waits for the application to settle.
    static bool waiting();
    // Shows at once the signs of the texts that wait (a test reads what is to be said).
    static void sayWaitingNow();

    // The object name of every sign, for tests and scripts that look for them.
    static constexpr const char* signName = "announcement";
};

} // namespace orvane::widgets
