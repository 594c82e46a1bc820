/*
 * Runs a refresh while recording which observables it reads, and schedules another when one of
 * them changes. `refreshNow` makes this tracker the thread's current one, so reads arrive through
 * `noteRead`, which registers both sides of the link. A change comes back through `changed`, which
 * queues a single refresh however many changes follow.
 */
#include "platform/ObservationTracker.h"

#include <QMetaObject>
#include <algorithm>

namespace orvane::platform {

namespace detail {
// The tracker whose refresh is running; refreshes can nest (a refresh that builds a child view).
thread_local ObservationTracker* currentTracker = nullptr;
// The trackers of this thread whose refresh is scheduled.
thread_local std::size_t pendingTrackers = 0;
} // namespace detail

std::size_t ObservationTracker::pendingCount() {
    return detail::pendingTrackers;
}

ObservationTracker::ObservationTracker(std::function<void()> refresh, QObject* parent)
    : QObject(parent)
    , refresh_(std::move(refresh)) {}

ObservationTracker::~ObservationTracker() {
    if (pending_) {
        --detail::pendingTrackers;
    }
    dropSubscriptions();
}

void ObservationTracker::refreshNow() {
    if (pending_) {
        --detail::pendingTrackers;
    }
    // Cleared before the refresh runs, so a change to a member it has already read schedules
    // another one.
    pending_ = false;
    dropSubscriptions();
    ObservationTracker* outer = detail::currentTracker;
    detail::currentTracker = this;
    // A destructor puts the outer tracker back even when the refresh throws, so later reads are
    // not credited to this one.
    struct Restore {
        ObservationTracker* outer;
        ~Restore() { detail::currentTracker = outer; }
    } restore{outer};
    refresh_();
}

void ObservationTracker::noteRead(const ObservableBase* observable) {
    if (std::find(observed_.begin(), observed_.end(), observable) == observed_.end()) {
        observed_.push_back(observable);
        observable->addTracker(this);
    }
}

void ObservationTracker::forget(const ObservableBase* observable) {
    std::erase(observed_, observable);
}

void ObservationTracker::changed() {
    if (pending_) {
        return;
    }
    pending_ = true;
    ++detail::pendingTrackers;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct `refreshNow` leaves this queued call in place; it then finds the flag
            // cleared and does nothing.
            if (pending_) {
                refreshNow();
            }
        },
        Qt::QueuedConnection);
}

void ObservationTracker::dropSubscriptions() {
    for (const ObservableBase* observable : observed_) {
        observable->removeTracker(this);
    }
    observed_.clear();
}

} // namespace orvane::platform
