#pragma once
// The operator's presses, as the application receives them, and which of them are one intent.
//
// Two presses belong to one intent when the second comes within the platform's double-click interval
// (QStyleHints::mouseDoubleClickInterval) of the first, by the events' own timestamps: a double click,
// or a quick burst of clicks on the same control. `OperatorPress` watches the application's mouse
// presses and tells which press the operator is making now; `IntentLedger` remembers, per key, the
// press that started the last action under that key, so a press of the same intent is told apart
// whatever the action's answer has done in between.
//
// A press is the operator's "current" one while its button is down and for a double-click interval
// after its last mouse event (by the given clock); a key press ends it, so what code or the keyboard
// starts is never taken for a repeat of a click. Events without a timestamp are no press.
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
        // Where on the screen it was made.
        QPoint at;
    };

    // Starts watching the application's input events; doing it again changes nothing. Needs a
    // QGuiApplication; does nothing without one.
    static void watch();
    // The press the operator is making now.
    static std::optional<Press> current();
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
