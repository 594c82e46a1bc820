/*
 * Links observed values to their trackers and plain callbacks, and passes a change on to both. A
 * read registers the current tracker, if there is one; `markChanged` then has the trackers queue
 * their refreshes before it runs the callbacks synchronously.
 */
#include "platform/Observed.h"

#include "platform/ObservationTracker.h"

#include <algorithm>

namespace orvane::platform {

namespace detail {
extern thread_local ObservationTracker* currentTracker;
} // namespace detail

ObservableBase::~ObservableBase() {
    // Each tracker forgets this object, so its next `dropSubscriptions` does not call into a
    // destroyed one.
    auto trackers = std::move(trackers_);
    for (ObservationTracker* tracker : trackers) {
        tracker->forget(this);
    }
}

void ObservableBase::markChanged() {
    // Copies, because a callback or tracker may subscribe or unsubscribe while we walk.
    auto trackers = trackers_;
    for (ObservationTracker* tracker : trackers) {
        if (std::find(trackers_.begin(), trackers_.end(), tracker) != trackers_.end()) {
            tracker->changed();
        }
    }
    std::erase_if(callbacks_, [](const Callback& c) { return c.alive.expired(); });
    auto callbacks = callbacks_;
    for (const Callback& c : callbacks) {
        // Checked again because an earlier callback in this walk may have dropped this
        // subscription.
        if (!c.alive.expired()) {
            c.call();
        }
    }
}

Subscription ObservableBase::onChange(std::function<void()> callback) const {
    // The `Subscription` holds the only strong reference; dropping it expires `alive`, and the
    // entry itself is removed at the next `markChanged`.
    auto token = std::make_shared<int>(0);
    callbacks_.push_back(Callback{token, std::move(callback)});
    return Subscription(std::move(token));
}

void ObservableBase::noteRead() const {
    if (detail::currentTracker != nullptr) {
        detail::currentTracker->noteRead(this);
    }
}

void ObservableBase::addTracker(ObservationTracker* tracker) const {
    if (std::find(trackers_.begin(), trackers_.end(), tracker) == trackers_.end()) {
        trackers_.push_back(tracker);
    }
}

void ObservableBase::removeTracker(ObservationTracker* tracker) const {
    std::erase(trackers_, tracker);
}

} // namespace orvane::platform
