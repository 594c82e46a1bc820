/*
 * Checks timers and awaitable sleeps on two clocks: a manual one, whose time moves when a test
 * calls `advance`, and the system one, which needs the event loop to turn. Each `Timer` handle
 * owns its callback's chance to run, so the tests keep handles in scope for as long as a firing is
 * expected. Coroutines are started with `detach`, which returns at their first suspension and can
 * pass a later exception to a handler.
 */
#include "platform/Async.h"
#include "platform/Clock.h"
#include "support/WaitUntil.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using orvane::platform::Clock;
using orvane::platform::ManualClock;
using orvane::platform::Timer;

TEST(ManualClock, TimersFireOnlyWhenAdvancedAndInDueOrder) {
    ManualClock clock;
    std::vector<std::string> fired;
    Timer late = clock.singleShot(3s, nullptr, [&] { fired.push_back("late"); });
    Timer early = clock.singleShot(1s, nullptr, [&] { fired.push_back("early"); });
    // Due at the same moment as `early`; such ties fire in the order they were armed, whereas
    // `late`, armed first, still comes last.
    Timer sameAsEarly = clock.singleShot(1s, nullptr, [&] { fired.push_back("second at 1s"); });

    // Turning the real event loop must not fire anything: manual time has not moved.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fired.empty());
    clock.advance(999ms);
    EXPECT_TRUE(fired.empty());
    clock.advance(1ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "second at 1s"}));
    clock.advance(5s);
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "second at 1s", "late"}));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(ManualClock, NowFollowsTheDueTimeOfEachFiringTimer) {
    ManualClock clock;
    const auto start = clock.monotonicNow();
    std::vector<std::chrono::nanoseconds> seen;
    // The clock is read inside the callback, so one jump of 10s must stop at 2s and at 5s on its
    // way instead of showing 10s to both.
    Timer a = clock.singleShot(2s, nullptr, [&] { seen.push_back(clock.monotonicNow() - start); });
    Timer b = clock.singleShot(5s, nullptr, [&] { seen.push_back(clock.monotonicNow() - start); });
    const auto wallBefore = clock.now();
    clock.advance(10s);
    EXPECT_EQ(seen, (std::vector<std::chrono::nanoseconds>{2s, 5s}));
    EXPECT_EQ(clock.monotonicNow() - start, 10s);
    EXPECT_EQ(clock.now() - wallBefore, 10s);
}

TEST(ManualClock, RepeatingTimerAndCancellation) {
    ManualClock clock;
    int ticks = 0;
    Timer repeating = clock.repeating(6s, nullptr, [&] { ++ticks; });
    // Ticks fall at 6s, 12s and 18s; the last is due exactly where the advance ends and still
    // counts.
    clock.advance(18s);
    EXPECT_EQ(ticks, 3);
    repeating.cancel();
    EXPECT_FALSE(repeating.active());
    clock.advance(60s);
    EXPECT_EQ(ticks, 3);

    int fired = 0;
    {
        Timer dropped = clock.singleShot(1s, nullptr, [&] { ++fired; });
    }
    clock.advance(2s);
    EXPECT_EQ(fired, 0) << "a destroyed timer never fires";
}

TEST(ManualClock, TimerArmedByACallbackFiresInTheSameAdvanceWhenDue) {
    ManualClock clock;
    std::vector<int> order;
    // Declared outside the callback because a handle local to it would be destroyed on return and
    // take the timer with it.
    Timer second;
    Timer first = clock.singleShot(1s, nullptr, [&] {
        order.push_back(1);
        // Armed at 1s for one second more, so due at 2s. The advance to 3s has to look for due
        // timers again after each callback to find it.
        second = clock.singleShot(1s, nullptr, [&] { order.push_back(2); });
    });
    clock.advance(3s);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(ManualClock, ContextDestroyedBeforeTheTimerDropsIt) {
    ManualClock clock;
    int fired = 0;
    auto context = std::make_unique<QObject>();
    Timer timer = clock.singleShot(1s, context.get(), [&] { ++fired; });
    // The handle is still alive here, so it is the loss of the context alone that stops the
    // callback.
    context.reset();
    clock.advance(2s);
    EXPECT_EQ(fired, 0);
}

namespace {
// Both references are used after each resumption, so the caller's clock and vector must outlive
// the coroutine.
QCoro::Task<void> sleepThenMark(Clock& clock, std::vector<int>& marks) {
    co_await clock.sleep(2s);
    marks.push_back(1);
    co_await clock.sleep(3s);
    marks.push_back(2);
}
} // namespace

TEST(ManualClock, AwaitableSleepResumesOnAdvance) {
    ManualClock clock;
    std::vector<int> marks;
    orvane::platform::detach(sleepThenMark(clock, marks));
    clock.advance(1s);
    EXPECT_TRUE(marks.empty());
    clock.advance(1s);
    EXPECT_EQ(marks, std::vector<int>{1});
    // The second sleep began when the first ended, at 2s, so it is due at 5s: 1 + 1 + 3.
    clock.advance(3s);
    EXPECT_EQ(marks, (std::vector<int>{1, 2}));
}

TEST(SystemClock, SingleShotFiresOnTheEventLoopAndCancelledOneDoesNot) {
    Clock& clock = Clock::system();
    bool fired = false;
    bool cancelledFired = false;
    QObject context;
    Timer timer = clock.singleShot(10ms, &context, [&] { fired = true; });
    Timer cancelled = clock.singleShot(10ms, &context, [&] { cancelledFired = true; });
    cancelled.cancel();
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return fired; }, 30s));
    // Time for the cancelled timer, due with the other, to fire late, which it must not do.
    orvane::testing::spinFor(30ms);
    EXPECT_FALSE(cancelledFired);
}

namespace {
// The sleep comes first so that the throw happens after `detach` has returned, when no caller is
// left to catch it.
QCoro::Task<void> failing() {
    co_await Clock::system().sleep(1ms);
    throw std::runtime_error("falhou");
}
} // namespace

TEST(Async, DetachedTaskHandsItsExceptionToTheHandler) {
    std::string message;
    orvane::platform::detach(failing(), [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            message = e.what();
        }
    });
    // The text doubles as the done flag, so the exception must carry a non-empty message.
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return !message.empty(); }, 30s));
    EXPECT_EQ(message, "falhou");
}
