/*
 * Gives callers owned timer handles over two clocks, one driven by Qt timers and one moved by
 * hand. singleShot, repeating and an awaited sleep all meet in makeTimer, which calls the virtual
 * schedule and wraps the returned id in a Timer whose closures lead back to unschedule and
 * scheduled. Both clocks keep pending timers in a map under a mutex and release it before running
 * a callback, so the callback may arm or cancel timers. The closures hold a bare pointer to the
 * clock, so a Timer that outlives its clock has to be released, not cancelled.
 */
#include "platform/Clock.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace orvane::platform {

// ---- Timer

Timer::Timer(Timer&& other) noexcept
    : control_(std::move(other.control_)) {}

Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        // The timer held so far is cancelled before its control is replaced; otherwise it would
        // stay scheduled with no handle left to stop it.
        cancel();
        control_ = std::move(other.control_);
    }
    return *this;
}

void Timer::cancel() {
    if (control_) {
        control_->cancel();
        control_.reset();
    }
}

bool Timer::active() const {
    return control_ && control_->active();
}

// ---- Clock

Timer Clock::makeTimer(Duration delay, Duration interval, QObject* context, std::function<void()> callback) {
    TimerId id = schedule(delay, interval, context, std::move(callback));
    auto control = std::make_shared<Timer::Control>();
    control->cancel = [this, id] { unschedule(id); };
    control->active = [this, id] { return scheduled(id); };
    return Timer(std::move(control));
}

Timer Clock::singleShot(Duration delay, QObject* context, std::function<void()> callback) {
    return makeTimer(delay, Duration::zero(), context, std::move(callback));
}

// The interval doubles as the first delay, so the first call comes one full interval after arming.
// A zero interval marks a single shot in both clocks.
Timer Clock::repeating(Duration interval, QObject* context, std::function<void()> callback) {
    return makeTimer(interval, interval, context, std::move(callback));
}

Clock::SleepAwaiter Clock::sleep(Duration delay) {
    return SleepAwaiter(*this, delay);
}

void Clock::SleepAwaiter::await_suspend(std::coroutine_handle<> handle) {
    // With no context, the coroutine resumes on the thread that suspended (SystemClock) or the one
    // calling `advance` (ManualClock). The awaiter owns the timer, so destroying the suspended
    // frame cancels the resume.
    timer_ = clock_.singleShot(delay_, nullptr, [handle] { handle.resume(); });
}

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

// ---- SystemClock

struct SystemClock::Entry {
    // Goes null by itself once Qt deletes the timer, so a later unschedule finds nothing to stop.
    QPointer<QTimer> timer;
};

namespace {
int toMilliseconds(Duration d) {
    // Rounds up so a timer is not armed shorter than asked: 1.2 ms becomes 2. Negative values
    // become 0, and anything above INT32_MAX ms (about 24.8 days) is capped, since QTimer is given
    // an int here.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    if (ms < 0) {
        return 0;
    }
    return ms > INT32_MAX ? INT32_MAX : static_cast<int>(ms);
}
} // namespace

SystemClock::TimerId SystemClock::schedule(Duration delay, Duration interval, QObject* context,
                                           std::function<void()> callback) {
    auto entry = std::make_shared<Entry>();
    TimerId id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        entries_[id] = entry;
    }
    // Without a context the timer lives on the calling thread.
    auto* timer = new QTimer();
    if (context != nullptr) {
        // The timer has no parent, which lets it move to another thread; the `destroyed`
        // connection then ties its life to the context instead.
        timer->moveToThread(context->thread());
        QObject::connect(context, &QObject::destroyed, timer, &QObject::deleteLater);
    }
    timer->setSingleShot(interval == Duration::zero());
    timer->setTimerType(Qt::PreciseTimer);
    entry->timer = timer;
    const bool single = interval == Duration::zero();
    QObject::connect(timer, &QTimer::timeout, timer,
                     [this, id, timer, single, callback = std::move(callback)] {
                         if (single) {
                             {
                                 // Erased before the callback runs, so `active()` is already false
                                 // inside it, and a cancel from there finds no entry instead of
                                 // deleting the timer whose signal is being delivered.
                                 std::lock_guard lock(mutex_);
                                 entries_.erase(id);
                             }
                             timer->deleteLater();
                         }
                         callback();
                     });
    const int first = toMilliseconds(delay);
    const int every = toMilliseconds(interval);
    // A QTimer must be started from its own thread: AutoConnection starts it right away if that is
    // this one, and otherwise queues the start in the other thread's event loop.
    QMetaObject::invokeMethod(
        timer,
        [timer, first, every, single] {
            if (single) {
                timer->start(first);
            } else {
                timer->setInterval(every);
                timer->start();
            }
        },
        Qt::AutoConnection);
    return id;
}

void SystemClock::unschedule(TimerId id) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(id);
        if (it == entries_.end()) {
            return;
        }
        entry = it->second;
        entries_.erase(it);
    }
    if (QTimer* timer = entry->timer) {
        if (timer->thread() == QThread::currentThread()) {
            timer->stop();
            delete timer;
        } else {
            QMetaObject::invokeMethod(
                timer,
                [timer] {
                    timer->stop();
                    timer->deleteLater();
                },
                Qt::QueuedConnection);
        }
    }
}

bool SystemClock::scheduled(TimerId id) const {
    std::lock_guard lock(mutex_);
    return entries_.count(id) != 0;
}

// ---- ManualClock

ManualClock::ManualClock(WallTime start)
    : wallStart_(start) {}

WallTime ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return wallStart_ + std::chrono::duration_cast<WallTime::duration>(elapsed_);
}

MonotonicTime ManualClock::monotonicNow() const {
    std::lock_guard lock(mutex_);
    return MonotonicTime(std::chrono::duration_cast<MonotonicTime::duration>(elapsed_));
}

void ManualClock::setNow(WallTime wall) {
    std::lock_guard lock(mutex_);
    // Moves the start, not the elapsed time, so due times stay as they were. With 10 s elapsed,
    // setting 12:00:00 stores 11:59:50.
    wallStart_ = wall - std::chrono::duration_cast<WallTime::duration>(elapsed_);
}

void ManualClock::advance(Duration by) {
    Duration target;
    {
        std::lock_guard lock(mutex_);
        target = elapsed_ + by;
    }
    // Each round picks one timer under the lock and calls it without the lock. Searching afresh
    // lets a timer armed by a callback fire in the same call if it is due by the target. A 4 s
    // repeating timer armed at 0 fires at 4 and 8 during `advance(10s)`, is next due at 12, and
    // the clock ends at 10.
    for (;;) {
        std::function<void()> call;
        QPointer<QObject> context;
        bool hasContext = false;
        {
            std::lock_guard lock(mutex_);
            auto next = entries_.end();
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if (it->second.due > target) {
                    continue;
                }
                if (next == entries_.end() || it->second.due < next->second.due ||
                    (it->second.due == next->second.due && it->second.order < next->second.order)) {
                    next = it;
                }
            }
            if (next == entries_.end()) {
                elapsed_ = target;
                return;
            }
            elapsed_ = std::max(elapsed_, next->second.due);
            call = next->second.callback;
            context = next->second.context;
            hasContext = next->second.hasContext;
            if (next->second.interval > Duration::zero()) {
                // Counted from the previous due time, so repeats don't drift. The new order number
                // puts it behind timers already armed for the same instant.
                next->second.due += next->second.interval;
                next->second.order = nextOrder_++;
            } else {
                entries_.erase(next);
            }
        }
        // A null pointer alone can't tell a destroyed context from one never given; `hasContext`
        // does, and only the first case skips the call.
        if (hasContext && context.isNull()) {
            continue;
        }
        if (hasContext && context->thread() != QThread::currentThread()) {
            QMetaObject::invokeMethod(context.data(), call, Qt::QueuedConnection);
        } else {
            call();
        }
    }
}

std::size_t ManualClock::pendingTimers() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

Duration ManualClock::nextDue() const {
    std::lock_guard lock(mutex_);
    // The negative start value means nothing found yet, so the first entry replaces it. With 1 s
    // elapsed and timers due at 3 s and 5 s, the answer is 2 s.
    Duration best = Duration(-1);
    for (const auto& [id, entry] : entries_) {
        Duration left = entry.due - elapsed_;
        if (best < Duration::zero() || left < best) {
            best = left;
        }
    }
    return best;
}

ManualClock::TimerId ManualClock::schedule(Duration delay, Duration interval, QObject* context,
                                           std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    TimerId id = nextId_++;
    // A negative delay counts as zero. Such a timer does not run here but in the next `advance`,
    // even `advance(0)`.
    entries_[id] = Entry{elapsed_ + std::max(delay, Duration::zero()),
                         interval,
                         nextOrder_++,
                         context,
                         context != nullptr,
                         std::move(callback)};
    return id;
}

void ManualClock::unschedule(TimerId id) {
    std::lock_guard lock(mutex_);
    entries_.erase(id);
}

bool ManualClock::scheduled(TimerId id) const {
    std::lock_guard lock(mutex_);
    return entries_.count(id) != 0;
}

} // namespace orvane::platform
