/*
 * Exercises values that report their changes and trackers that rerun a refresh when a value they
 * read changes. A tracker learns what it depends on by running: reads made through `get` or `*`
 * during a refresh are recorded, so the tests call `refreshNow` once before they change anything.
 * A later change marks the tracker pending, and the refresh then runs when `drainEvents` or
 * `settle` turns the event loop, unless `refreshNow` comes first. Counters captured by the
 * callbacks show how often they ran.
 */
#include "platform/ObservationTracker.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <string>

using orvane::platform::ObservationTracker;
using orvane::platform::Observed;

namespace {
// Takes several passes, so that work queued during one pass can still run in the next before a
// test reads its counters.
void drainEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}
} // namespace

TEST(Observed, EqualAssignmentIsSilentAndDifferentOneNotifiesOnce) {
    Observed<int> value(1);
    int calls = 0;
    auto subscription = value.onChange([&] { ++calls; });

    EXPECT_FALSE(value.set(1));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(value.set(2));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value.peek(), 2);
}

TEST(Observed, AnEqualValueIsStoredSilently) {
    // Equal by its key only, so the stored note tells which value is held.
    struct Keyed {
        int key;
        std::string note;
        bool operator==(const Keyed& other) const { return key == other.key; }
    };
    Observed<Keyed> value(Keyed{1, "first"});
    int calls = 0;
    auto subscription = value.onChange([&] { ++calls; });
    // The result tells whether observers were notified, not whether anything was stored: the keys
    // are equal, so it is false, yet the note is replaced.
    EXPECT_FALSE(value.set(Keyed{1, "second"}));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(value.peek().note, "second");

    // `exchange` stores as `set` does and hands back the value it replaced.
    EXPECT_EQ(value.exchange(Keyed{1, "third"}).note, "second");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(value.exchange(Keyed{2, "fourth"}).note, "third");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value.peek().note, "fourth");
}

TEST(Observed, AlwaysNotifyingSettersAndInPlaceChanges) {
    Observed<std::vector<int>> list;
    int calls = 0;
    auto subscription = list.onChange([&] { ++calls; });
    // The list is already empty, so `set` would stay silent here; this setter still counts as the
    // first of the three calls.
    list.setAlways({});
    list.mutate([](std::vector<int>& v) { v.push_back(3); });
    list.markChanged();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(list.peek(), std::vector<int>{3});
}

TEST(Observed, DroppedSubscriptionIsNotCalled) {
    Observed<int> value;
    int calls = 0;
    {
        // The subscription ends with this block, so the change to 1 is counted and the later
        // change to 2 is not.
        auto subscription = value.onChange([&] { ++calls; });
        value.set(1);
    }
    value.set(2);
    EXPECT_EQ(calls, 1);
}

TEST(ObservationTracker, TwoChangesInOneTurnGiveOneRefresh) {
    Observed<int> a(0);
    Observed<QString> b;
    int refreshes = 0;
    ObservationTracker tracker([&] {
        (void)a.get();
        (void)b.get();
        ++refreshes;
    });
    // The first run records both reads; until then the tracker observes nothing and a change could
    // not wake it.
    tracker.refreshNow();
    ASSERT_EQ(refreshes, 1);
    EXPECT_EQ(tracker.observedCount(), 2u);

    a.set(1);
    b.set("x");
    EXPECT_TRUE(tracker.refreshPending());
    EXPECT_EQ(refreshes, 1) << "the refresh waits for the next turn";
    drainEvents();
    EXPECT_EQ(refreshes, 2);
    drainEvents();
    EXPECT_EQ(refreshes, 2);
}

// Settling runs the refreshes a refresh schedules in turn, and counts no tracker that is gone or
// refreshed early; refreshes that keep waking each other do not settle.
TEST(ObservationTracker, SettlingRunsEveryRefreshThatChangesWake) {
    Observed<int> source(0);
    Observed<int> middle(0);
    int shown = -1;
    // Forms a chain: source 4 makes middle 40, and that change wakes the second tracker, which
    // copies 40 into `shown`.
    ObservationTracker first([&] { middle.set(*source * 10); });
    ObservationTracker second([&] { shown = *middle; });
    first.refreshNow();
    second.refreshNow();
    {
        ObservationTracker gone([&] { (void)*source; });
        gone.refreshNow();
        source.set(4);
        // Pending are `first` and `gone`, which read the source. `second` joins them only once
        // `first` has run and changed the middle value.
        EXPECT_EQ(ObservationTracker::pendingCount(), 2u);
    }
    EXPECT_EQ(ObservationTracker::pendingCount(), 1u) << "a tracker destroyed while pending";
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(shown, 40) << "the second refresh, woken by the first one's change";
    EXPECT_EQ(ObservationTracker::pendingCount(), 0u);

    source.set(5);
    // Running early takes `first` off the pending list, while its change of middle from 40 to 50
    // puts `second` on it.
    first.refreshNow();
    EXPECT_EQ(ObservationTracker::pendingCount(), 1u) << "the second, woken by the early refresh";
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(shown, 50);

    Observed<int> ping(0);
    // Reads the value it then changes, so each run schedules the next one and settling has to give
    // up and return false.
    ObservationTracker restless([&] { ping.set(*ping + 1); });
    restless.refreshNow();
    EXPECT_FALSE(orvane::testing::settle());
}

TEST(ObservationTracker, EqualAssignmentSchedulesNothing) {
    Observed<int> a(5);
    int refreshes = 0;
    ObservationTracker tracker([&] {
        (void)*a;
        ++refreshes;
    });
    tracker.refreshNow();
    a.set(5);
    EXPECT_FALSE(tracker.refreshPending());
    drainEvents();
    EXPECT_EQ(refreshes, 1);
}

TEST(ObservationTracker, MemberNoLongerReadNoLongerWakesTheRefresh) {
    Observed<bool> showDetail(true);
    Observed<int> detail(0);
    int refreshes = 0;
    ObservationTracker tracker([&] {
        ++refreshes;
        if (showDetail.get()) {
            (void)detail.get();
        }
    });
    tracker.refreshNow();
    detail.set(1);
    drainEvents();
    ASSERT_EQ(refreshes, 2);

    // The next refresh skips the branch that reads `detail`, and as the recorded reads are
    // replaced by those of the latest run, one observed value remains.
    showDetail.set(false);
    drainEvents();
    ASSERT_EQ(refreshes, 3);
    detail.set(2);
    drainEvents();
    EXPECT_EQ(refreshes, 3);
    EXPECT_EQ(tracker.observedCount(), 1u);
}

TEST(ObservationTracker, DestroyedTrackerOrMemberLeavesNoDanglingObserver) {
    auto value = std::make_unique<Observed<int>>(0);
    int refreshes = 0;
    {
        ObservationTracker tracker([&] {
            (void)value->get();
            ++refreshes;
        });
        tracker.refreshNow();
        value->set(1); // schedules, then the tracker dies before the next turn
    }
    drainEvents();
    EXPECT_EQ(refreshes, 1);
    value->set(2);
    drainEvents();
    EXPECT_EQ(refreshes, 1);

    ObservationTracker tracker([&] {
        // The lambda holds the pointer by reference, so a run after the reset below would find it
        // empty.
        if (value) {
            (void)value->get();
        }
        ++refreshes;
    });
    tracker.refreshNow();
    value.reset();
    EXPECT_EQ(tracker.observedCount(), 0u);
}

TEST(ObservationTracker, NestedRefreshesRecordTheirOwnReads) {
    Observed<int> outerValue(0);
    Observed<int> innerValue(0);
    int inner = 0;
    int outer = 0;
    ObservationTracker innerTracker([&] {
        (void)innerValue.get();
        ++inner;
    });
    ObservationTracker outerTracker([&] {
        (void)outerValue.get();
        // Runs the inner refresh in the middle of the outer one. Its read must go to the inner
        // tracker alone, or the change of `innerValue` below would raise `outer` to 2.
        innerTracker.refreshNow();
        ++outer;
    });
    outerTracker.refreshNow();
    EXPECT_EQ(outerTracker.observedCount(), 1u);
    EXPECT_EQ(innerTracker.observedCount(), 1u);
    innerValue.set(3);
    drainEvents();
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(outer, 1);
}
