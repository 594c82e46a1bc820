#pragma once
// The operator's presses, as the application receives them, and which of them are one intent.
//
// Two presses belong to one intent when the second comes within the platform's double-click interval
// (QStyleHints::mouseDoubleClickInterval) of the first, by the events' own timestamps: a double click,
// a quick burst of clicks on the same control, or Return (Enter, Space) pressed twice as quickly.
// `OperatorPress` watches the application's mouse presses and its pressing keys and tells which
// press the operator is making now; `IntentLedger` remembers, per key, the press that started the
// last action under that key, so a press of the same intent is told apart whatever the action's
// answer has done in between.
//
// A press is the operator's "current" one while its button or key is down and for a double-click
// interval after it is let go (by the given clock); any other key ends it, so what code, typing or a
// shortcut starts is never taken for a repeat of a press. A key held down is one press. A key press
// lands where the control holding the focus stands. A press of the mouse and one of the keys are
// never one intent. Events the window system sent without a timestamp are no press; the copies of
// the keys a screen reader's bridge posts once the reader has looked at them (without their
// timestamp) are the presses they copy, or are timed by the clock.
//
// Main thread only.

#include <QPoint>
#include <QtGlobal>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QObject;

namespace orvane::platform {

class Clock;

class OperatorPress {
public:
    struct Press {
        // Counts the presses the application received; the same press seen twice has one number.
        quint64 serial = 0;
        // The event's own time, in milliseconds.
        quint64 timestamp = 0;
        // Where on the screen it was made (for a key, the middle of the control with the focus).
        QPoint at;
        // Made with a key (Return, Enter or Space), not with the mouse.
        bool byKey = false;
        // The key, for a press made with one.
        int key = 0;
        // Whether `at` is known (a key press lands nowhere known when the focus says nothing).
        bool placed = true;
    };

    // Starts watching the application's input events; doing it again changes nothing. Needs a
    // QGuiApplication; does nothing without one.
    static void watch();
    // The press the operator is making now.
    static std::optional<Press> current();
    // The current press when it is made with the mouse: what the pointer, not the keyboard, opened.
    static std::optional<Press> pointerPress();
    // The platform's double-click interval in milliseconds.
    static int doubleClickInterval();
    // Whether `later` comes within a double-click interval after `earlier`.
    static bool sameIntent(quint64 earlier, quint64 later);
    // Whether two presses are as near as the two of a double click.
    static bool samePlace(QPoint earlier, QPoint later);
    // The clock that ages a press (the system clock unless a test hands in its own, which must
    // outlive its use; nullptr gives the system clock back).
    static void useClock(const Clock* clock);
};

// The press that started the last action under each key of one owner.
class IntentLedger {
public:
    // Whether the current press is another press of the same intent as the one that started the
    // last action under `key`, or another action where it lands; false when there is no current
    // press.
    bool repeats(const std::string& key) const;
    // Notes the current press (if any) as the one that started an action under `key`, and forgets
    // the presses too old to be repeated.
    void started(const std::string& key);

    // The ledger of `owner`, made on first use and gone with it.
    static IntentLedger& of(QObject* owner);

private:
    std::map<std::string, OperatorPress::Press> presses_;
};

} // namespace orvane::platform
