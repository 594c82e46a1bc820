#include "platform/OperatorPress.h"

#include "platform/Clock.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QStyleHints>
#include <algorithm>
#include <chrono>
#include <memory>

namespace orvane::platform {

namespace {

struct LastPress {
    OperatorPress::Press press;
    MonotonicTime seen;
    bool down = false;
    // The timestamp of the last event of the press (a held key's repeats come later than it).
    quint64 eventTime = 0;
    // A key press seen with its timestamp, whose copy a screen reader's bridge may hand on.
    bool copyExpected = false;
};

// How long after a key press its copy may come.
constexpr std::chrono::seconds copyWithin{5};

struct PressWatch {
    std::optional<LastPress> last;
    quint64 serial = 0;
    const Clock* clock = nullptr;
    bool watching = false;

    MonotonicTime now() const { return (clock != nullptr ? *clock : Clock::system()).monotonicNow(); }
};

// The keys that press the control holding the focus (or the window's default button).
bool pressingKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers others = key.modifiers() & ~Qt::KeypadModifier;
    return others == Qt::NoModifier &&
           (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Space);
}

// Where a key press lands: the middle of the control that holds the focus, on the screen, as the
// accessibility interface every widget offers tells it; nowhere when nothing there says.
std::optional<QPoint> focusPlace() {
    QObject* focus = QGuiApplication::focusObject();
    QAccessibleInterface* control = focus != nullptr ? QAccessible::queryAccessibleInterface(focus) : nullptr;
    if (control == nullptr || !control->isValid() || !control->rect().isValid()) {
        return std::nullopt;
    }
    return control->rect().center();
}

PressWatch& pressWatch() {
    static PressWatch watch;
    return watch;
}

// Sees every mouse and key event before its receiver does. The same event reaches it once for the
// window and once for the widget; both say the same.
class PressFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        PressWatch& watch = pressWatch();
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            if (mouse->timestamp() == 0) {
                watch.last.reset();
                break;
            }
            // The same press reaches the window, then the widget, and the second press of a double
            // click comes again as the double click: one press until its button is released.
            const bool same =
                watch.last && watch.last->down && watch.last->press.timestamp == mouse->timestamp();
            if (!same) {
                watch.last = LastPress{
                    {++watch.serial, mouse->timestamp(), mouse->globalPosition().toPoint(), false, 0, true},
                    watch.now(),
                    true,
                    mouse->timestamp()};
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            if (watch.last && !watch.last->press.byKey) {
                watch.last->seen = watch.now();
                watch.last->down = static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
            }
            break;
        case QEvent::KeyPress: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (!pressingKey(*key)) {
                // Typing, moving the focus or a shortcut: what it starts is no repeat of a press.
                if (!key->isAutoRepeat()) {
                    watch.last.reset();
                }
                break;
            }
            const bool sameKey = watch.last && watch.last->press.byKey && watch.last->press.key == key->key();
            quint64 timestamp = key->timestamp();
            if (timestamp == 0) {
                // A screen reader's bridge holds each key back while the reader looks at it, then
                // posts the application a copy without its timestamp: the copy of a press just
                // seen is that press, held until the copy is let go; a copy of a press not seen
                // (the bridge looks first) is timed by the clock. A key sent as the window
                // system's without a timestamp is no press.
                if (sameKey && watch.last->copyExpected && watch.now() - watch.last->seen < copyWithin) {
                    watch.last->copyExpected = false;
                    watch.last->down = true;
                    break;
                }
                if (event->spontaneous()) {
                    if (!key->isAutoRepeat()) {
                        watch.last.reset();
                    }
                    break;
                }
                timestamp = static_cast<quint64>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(watch.now().time_since_epoch())
                        .count());
                if (sameKey && watch.last->down && !key->isAutoRepeat()) {
                    // The same copy goes on to the control's parents that it reaches in turn.
                    break;
                }
            } else if (sameKey && watch.last->down && watch.last->eventTime == timestamp) {
                // The same press reaches the window, then the control.
                break;
            }
            // A key held down repeats its press, which stays one intent for as long as it is held.
            const bool held = sameKey && watch.last->down;
            const quint64 started = held && key->isAutoRepeat() ? watch.last->press.timestamp : timestamp;
            const std::optional<QPoint> place = focusPlace();
            watch.last = LastPress{
                {++watch.serial, started, place.value_or(QPoint()), true, key->key(), place.has_value()},
                watch.now(),
                true,
                timestamp,
                key->timestamp() != 0};
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (!key->isAutoRepeat() && watch.last && watch.last->press.byKey &&
                watch.last->press.key == key->key()) {
                watch.last->seen = watch.now();
                watch.last->down = false;
            }
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

std::map<const QObject*, std::unique_ptr<IntentLedger>>& ledgers() {
    static std::map<const QObject*, std::unique_ptr<IntentLedger>> all;
    return all;
}

} // namespace

void OperatorPress::watch() {
    PressWatch& watch = pressWatch();
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (watch.watching || application == nullptr) {
        return;
    }
    watch.watching = true;
    application->installEventFilter(new PressFilter(application));
}

std::optional<OperatorPress::Press> OperatorPress::current() {
    const PressWatch& watch = pressWatch();
    if (!watch.last) {
        return std::nullopt;
    }
    const auto age = watch.now() - watch.last->seen;
    if (!watch.last->down && age >= std::chrono::milliseconds(doubleClickInterval())) {
        return std::nullopt;
    }
    return watch.last->press;
}

std::optional<OperatorPress::Press> OperatorPress::pointerPress() {
    std::optional<Press> press = current();
    if (press && press->byKey) {
        return std::nullopt;
    }
    return press;
}

int OperatorPress::doubleClickInterval() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return 400;
    }
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

bool OperatorPress::sameIntent(quint64 earlier, quint64 later) {
    return later >= earlier && later - earlier < static_cast<quint64>(doubleClickInterval());
}

void OperatorPress::useClock(const Clock* clock) {
    pressWatch().clock = clock;
}

bool OperatorPress::samePlace(QPoint earlier, QPoint later) {
    const int reach = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr
                          ? 5
                          : QGuiApplication::styleHints()->mouseDoubleClickDistance();
    return (later - earlier).manhattanLength() <= reach;
}

bool IntentLedger::repeats(const std::string& key) const {
    const std::optional<OperatorPress::Press> press = OperatorPress::current();
    if (!press) {
        return false;
    }
    // The press that started an action may go on to start another one (a write that follows the
    // first): only another press repeats it. It repeats the last action under the same key, and
    // any other one started where it lands, by the press it follows within the interval: the
    // second click of a double click on a button that another took the place of (its own
    // "Cancelar", say) starts nothing.
    return std::ranges::any_of(presses_, [&](const auto& entry) {
        const OperatorPress::Press& started = entry.second;
        const bool samePlace =
            started.placed && press->placed && OperatorPress::samePlace(started.at, press->at);
        return started.serial != press->serial && started.byKey == press->byKey &&
               OperatorPress::sameIntent(started.timestamp, press->timestamp) &&
               (entry.first == key || samePlace);
    });
}

void IntentLedger::started(const std::string& key) {
    const std::optional<OperatorPress::Press> press = OperatorPress::current();
    if (!press) {
        presses_.erase(key);
        return;
    }
    // Only presses that a later one can still repeat are kept, so the ledger stays as small as the
    // actions of the last moment.
    std::erase_if(presses_, [&](const auto& entry) {
        return !OperatorPress::sameIntent(entry.second.timestamp, press->timestamp);
    });
    presses_[key] = *press;
}

IntentLedger& IntentLedger::of(QObject* owner) {
    auto& all = ledgers();
    auto found = all.find(owner);
    if (found == all.end()) {
        found = all.emplace(owner, std::make_unique<IntentLedger>()).first;
        QObject::connect(owner, &QObject::destroyed, [owner] { ledgers().erase(owner); });
    }
    return *found->second;
}

} // namespace orvane::platform
