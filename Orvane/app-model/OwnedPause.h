#pragma once
// A pause on the injectable clock that belongs to an object: `co_await OwnedPause(clock, 1s, owner)`
// ends after its delay or, when the owner is destroyed first, on a later turn of the event loop.
// The waiting task then sees its owner gone and ends, instead of waiting on a timer of a clock that
// may itself be gone by then. Main thread only.

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <coroutine>

namespace orvane::app {

class OwnedPause {
public:
    OwnedPause(platform::Clock& clock, platform::Duration delay, QObject* owner)
        : clock_(clock)
        , delay_(delay)
        , owner_(owner) {}
    ~OwnedPause() { QObject::disconnect(ownerGone_); }
    OwnedPause(const OwnedPause&) = delete;
    OwnedPause& operator=(const OwnedPause&) = delete;

    bool await_ready() const noexcept { return delay_ <= platform::Duration::zero() || !owner_; }

    void await_suspend(std::coroutine_handle<> waiter) {
        timer_ = clock_.singleShot(delay_, owner_, [this, waiter] {
            QObject::disconnect(ownerGone_);
            waiter.resume();
        });
        ownerGone_ = QObject::connect(owner_, &QObject::destroyed, [this, waiter] {
            // The clock still exists here: its timer goes now, the waiter resumes later.
            timer_.cancel();
            if (QCoreApplication* app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
            }
        });
    }

    void await_resume() const noexcept {}

private:
    platform::Clock& clock_;
    platform::Duration delay_;
    QPointer<QObject> owner_;
    platform::Timer timer_;
    QMetaObject::Connection ownerGone_;
};

} // namespace orvane::app
