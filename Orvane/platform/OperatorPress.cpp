#include "platform/OperatorPress.h"

#include "platform/Clock.h"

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
};

struct PressWatch {
    std::optional<LastPress> last;
    quint64 serial = 0;
    const Clock* clock = nullptr;
    bool watching = false;

    MonotonicTime now() const { return (clock != nullptr ? *clock : Clock::system()).monotonicNow(); }
};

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
                watch.last =
                    LastPress{{++watch.serial, mouse->timestamp(), mouse->globalPosition().toPoint()},
                              watch.now(),
                              true};
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            if (watch.last) {
                watch.last->seen = watch.now();
                watch.last->down = static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
            }
            break;
        case QEvent::KeyPress:
            if (!static_cast<const QKeyEvent*>(event)->isAutoRepeat()) {
                watch.last.reset();
            }
            break;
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
        return started.serial != press->serial &&
               OperatorPress::sameIntent(started.timestamp, press->timestamp) &&
               (entry.first == key || OperatorPress::samePlace(started.at, press->at));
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
