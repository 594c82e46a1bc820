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
#include <memory>

namespace orvane::app {

class OwnedPause {
public:
    OwnedPause(platform::Clock& clock, platform::Duration delay, QObject* owner)
        : clock_(&clock)
        , delay_(delay)
        , owner_(owner) {}

    bool await_ready() const noexcept { return delay_ <= platform::Duration::zero() || !owner_; }

    void await_suspend(std::coroutine_handle<> waiter) {
        // The awaiter may be copied on its way into the coroutine; its copies share the wait. Once the
        // wait is over its timer and its connection go with it, so neither can resume twice.
        const std::weak_ptr<Wait> wait = wait_;
        wait_->timer = clock_->singleShot(delay_, owner_, [wait, waiter] {
            if (const std::shared_ptr<Wait> held = wait.lock()) {
                QObject::disconnect(held->ownerGone);
            }
            waiter.resume();
        });
        wait_->ownerGone = QObject::connect(owner_, &QObject::destroyed, [wait, waiter] {
            // The clock still exists here: its timer goes now, the waiter resumes later.
            if (const std::shared_ptr<Wait> held = wait.lock()) {
                held->timer.cancel();
            }
            if (QCoreApplication* app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
            }
        });
    }

    void await_resume() const noexcept {}

private:
    struct Wait {
        platform::Timer timer;
        QMetaObject::Connection ownerGone;
        ~Wait() { QObject::disconnect(ownerGone); }
    };

    platform::Clock* clock_;
    platform::Duration delay_;
    QPointer<QObject> owner_;
    std::shared_ptr<Wait> wait_ = std::make_shared<Wait>();
};

} // namespace orvane::app
