#pragma once
// The injectable clock. Everything that waits, times out, backs off or asks for "now" goes through a
// `Clock`, so tests can hand in a `ManualClock` whose time moves only when the test advances it.
//
// Timers run their callback on the thread of their context object and never after that object is
// destroyed; a cancelled or destroyed `Timer` never fires.

#include <QObject>
#include <QPointer>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace orvane::platform {

using Duration = std::chrono::nanoseconds;
using WallTime = std::chrono::system_clock::time_point;
using MonotonicTime = std::chrono::steady_clock::time_point;

class Clock;

// A pending single-shot or repeating timer. Destroying it cancels it.
class Timer {
public:
    Timer() = default;
    Timer(Timer&& other) noexcept;
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { cancel(); }

    void cancel();
    bool active() const;
    // Lets go of the timer without reaching its clock, for an owner that outlived the clock; the
    // clock's end already dropped whatever was scheduled.
    void release() { control_.reset(); }

private:
    friend class Clock;
    struct Control {
        std::function<void()> cancel;
        std::function<bool()> active;
    };
    explicit Timer(std::shared_ptr<Control> control)
        : control_(std::move(control)) {}
    std::shared_ptr<Control> control_;
};

class Clock {
public:
    virtual ~Clock() = default;

    // Wall-clock time ("now" for timestamps shown or compared with engine times).
    virtual WallTime now() const = 0;
    // Monotonic time, for intervals and time-outs.
    virtual MonotonicTime monotonicNow() const = 0;

    // Runs `callback` once after `delay` on `context`'s thread, unless cancelled first.
    [[nodiscard]] Timer singleShot(Duration delay, QObject* context, std::function<void()> callback);
    // Runs `callback` every `interval` on `context`'s thread until cancelled.
    [[nodiscard]] Timer repeating(Duration interval, QObject* context, std::function<void()> callback);

    // Awaitable pause: `co_await clock.sleep(1s);`. Destroying the awaiting coroutine cancels it.
    class SleepAwaiter;
    SleepAwaiter sleep(Duration delay);

    // The process-wide real clock.
    static Clock& system();

protected:
    using TimerId = std::uint64_t;
    virtual TimerId schedule(Duration delay, Duration interval, QObject* context,
                             std::function<void()> callback) = 0;
    virtual void unschedule(TimerId id) = 0;
    virtual bool scheduled(TimerId id) const = 0;

private:
    Timer makeTimer(Duration delay, Duration interval, QObject* context, std::function<void()> callback);
};

class Clock::SleepAwaiter {
public:
    SleepAwaiter(Clock& clock, Duration delay)
        : clock_(clock)
        , delay_(delay) {}
    bool await_ready() const noexcept { return delay_ <= Duration::zero(); }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const noexcept {}

private:
    Clock& clock_;
    Duration delay_;
    Timer timer_;
};

// The real clock: system time, steady time and QTimer.
class SystemClock final : public Clock {
public:
    WallTime now() const override { return std::chrono::system_clock::now(); }
    MonotonicTime monotonicNow() const override { return std::chrono::steady_clock::now(); }

protected:
    TimerId schedule(Duration delay, Duration interval, QObject* context,
                     std::function<void()> callback) override;
    void unschedule(TimerId id) override;
    bool scheduled(TimerId id) const override;

private:
    struct Entry;
    mutable std::mutex mutex_;
    std::map<TimerId, std::shared_ptr<Entry>> entries_;
    TimerId nextId_ = 1;
};

// A clock for tests: time stands still until `advance` moves it. Due timers fire in order of their
// due time (then of arming), each with the clock set to its due time. A callback whose context
// lives on another thread is posted to that thread instead of being called directly.
class ManualClock final : public Clock {
public:
    explicit ManualClock(WallTime start = WallTime(std::chrono::seconds(1'800'000'000)));

    WallTime now() const override;
    MonotonicTime monotonicNow() const override;

    void advance(Duration by);
    void setNow(WallTime wall);
    std::size_t pendingTimers() const;
    // Time until the next timer is due, or a negative value when none is pending.
    Duration nextDue() const;

protected:
    TimerId schedule(Duration delay, Duration interval, QObject* context,
                     std::function<void()> callback) override;
    void unschedule(TimerId id) override;
    bool scheduled(TimerId id) const override;

private:
    struct Entry {
        Duration due;
        Duration interval;
        std::uint64_t order;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> callback;
    };
    mutable std::recursive_mutex mutex_;
    Duration elapsed_{0};
    WallTime wallStart_;
    std::map<TimerId, Entry> entries_;
    TimerId nextId_ = 1;
    std::uint64_t nextOrder_ = 0;
};

} // namespace orvane::platform
