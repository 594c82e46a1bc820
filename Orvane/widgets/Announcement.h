#pragma once
// Tells assistive technology of an outcome without moving the keyboard focus: a screen reader
// speaks the text once, as a notification, the moment it is said ("notificação Evento marcado.").
//
// Each text is a small sign of its own in the window it concerns: an invisible child whose
// accessible role is a notification, shown as it is made, which is what a screen reader speaks on
// sight (it reads the sign's name a moment later, so a sign is never renamed: the next text is a
// new sign). A sign takes no focus, no pointer input and no room, draws nothing, and goes again
// after a while; a few at most are kept per window.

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

    // Says `text` (trimmed; nothing when empty) in the window of `near`, or in the active window
    // when `near` is null or not shown; for a dialog, in the window it stands over.
    static void say(QWidget* near, const QString& text);

    // The object name of every sign, for tests and scripts that look for them.
    static constexpr const char* signName = "announcement";
};

} // namespace orvane::widgets
