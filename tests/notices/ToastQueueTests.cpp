/*
 * Checks which notices ToastQueue shows as toasts, in what order and for how long. A post files
 * the notice in the store, and if the store's answer raises a toast, the id goes into the shown
 * list and a hide is scheduled for levels with a time limit. Pending hides are kept by notice id,
 * so a later raise, a manual hide or a clear can replace or cancel them. A manual clock drives the
 * hides, which makes their times exact to the millisecond.
 */
#include "notices/ToastQueue.h"
#include "presentation/ShownText.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using orvane::notices::NoticeLevel;
using orvane::notices::NoticeStore;
using orvane::notices::ToastQueue;
using orvane::platform::ManualClock;
using orvane::platform::Observed;
using orvane::platform::Subscription;

namespace {

// The members an owner keeps for its toasts, with a count of the observed writes of each.
struct Toasts {
    ManualClock clock;
    // Held by pointer so that a test can destroy it while the queue is still alive.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    Observed<NoticeStore> notices;
    Observed<ToastQueue::ToastIDs> toastIDs;
    ToastQueue::DismissTasks dismissTasks;
    // Members are initialized in the order they are declared, so what the queue is built from must
    // stand above it.
    ToastQueue queue{notices, toastIDs, dismissTasks, clock, context.get()};
    int toastWrites = 0;
    // Captures this, so the object must stay where it was created. Being declared last, the
    // subscription ends before the members it uses.
    Subscription watch = toastIDs.onChange([this] { ++toastWrites; });

    QUuid post(const std::string& text, NoticeLevel level = NoticeLevel::info) {
        return queue.post(text, level).id;
    }
    const ToastQueue::ToastIDs& shown() const { return toastIDs.peek(); }
};

} // namespace

TEST(ToastQueue, ShowsTheThreeNewestFirstAndKeepsTheHistory) {
    Toasts t;
    const QUuid a = t.post("A");
    t.clock.advance(200ms);
    const QUuid b = t.post("B");
    t.clock.advance(200ms);
    const QUuid c = t.post("C");
    t.clock.advance(200ms);
    const QUuid d = t.post("D");
    // Three toasts fit, so the fourth post pushes out A, the oldest.
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{d, c, b}));
    EXPECT_TRUE(t.notices.peek().item(a)) << "a pushed-out toast stays in the history";

    // A later raise of the pushed-out notice brings it back at the top.
    t.clock.advance(1s);
    t.post("A");
    // The second post of A is not yet routine, so it raises again. A had left the list and enters
    // as new, which pushes out B.
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{a, d, c}));
}

TEST(ToastQueue, HidesEachLevelAfterItsTimeToLive) {
    Toasts t;
    const QUuid info = t.post("info", NoticeLevel::info);
    const QUuid warning = t.post("warning", NoticeLevel::warning);
    const QUuid error = t.post("error", NoticeLevel::error);
    EXPECT_EQ(t.dismissTasks.size(), 2u) << "an error gets no pending hide";

    // One millisecond before the info limit of 6 s. The next two steps reach exactly 6 s and then
    // 12 s, the warning limit.
    t.clock.advance(5999ms);
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{error, warning, info}));
    t.clock.advance(1ms);
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{error, warning}));
    t.clock.advance(6s);
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{error}));
    t.clock.advance(1h);
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{error}));
    // A hide that has run also removes its own entry, so the map does not grow with old ids.
    EXPECT_TRUE(t.dismissTasks.empty());
    EXPECT_EQ(t.notices.peek().items.size(), 3u);
}

TEST(ToastQueue, ARaiseWhileShownRestartsTheTimeToLiveInPlace) {
    Toasts t;
    const QUuid a = t.post("A");
    t.clock.advance(2s);
    const QUuid b = t.post("B");
    // The same text at the same level falls into the same group, so the post returns the first id.
    EXPECT_EQ(t.post("A"), a);
    EXPECT_EQ(t.notices.peek().item(a)->count, 2);
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{b, a})) << "the repeat keeps its place";

    t.clock.advance(5s); // 7 s after the first post, 5 s after the second
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{b, a}));
    t.clock.advance(1s); // 6 s after the second post of A and of B
    // A was raised again at 2 s, the moment B was posted, so both are due at 8 s: 2 + 5 + 1.
    EXPECT_TRUE(t.shown().empty());
}

TEST(ToastQueue, ARoutineRepeatLeavesTheToastAndItsHideAlone) {
    Toasts t;
    const QUuid w = t.post("W", NoticeLevel::warning);
    t.clock.advance(4s);
    t.post("W", NoticeLevel::warning); // second: raises, hide due at 16 s
    t.clock.advance(4s);
    const int writes = t.toastWrites;
    const auto answer = t.queue.post("W", NoticeLevel::warning); // third: routine, no toast
    EXPECT_FALSE(answer.raisesToast);
    // Not even a write of an unchanged list is allowed here, since a write would notify the
    // observers.
    EXPECT_EQ(t.toastWrites, writes);
    EXPECT_EQ(t.notices.peek().item(w)->count, 3);
    // The clock stands at 8 s, so this reaches 15.999 s, just short of the hide set by the second
    // post. Had the routine repeat restarted the limit, the toast would last until 20 s.
    t.clock.advance(7999ms);
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{w}));
    t.clock.advance(1ms);
    EXPECT_TRUE(t.shown().empty()) << "hidden 12 s after the second post";
}

TEST(ToastQueue, AnErrorStaysUntilClosedOrPushedOut) {
    Toasts t;
    const QUuid e = t.post("E", NoticeLevel::error);
    const QUuid x = t.post("X");
    // Longer than the 6 s limit of X, so X is gone before the error is repeated.
    t.clock.advance(10s);
    t.post("E", NoticeLevel::error);
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{e})) << "X hid; the repeated error kept its toast";
    t.clock.advance(10min);
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{e}));

    t.post("1");
    t.post("2");
    t.post("3");
    EXPECT_EQ(t.shown().size(), 3u);
    // Errors have no time limit but get no reserved place: they count toward the three like other
    // levels.
    EXPECT_EQ(std::count(t.shown().begin(), t.shown().end(), e), 0) << "three newer toasts push it out";
    EXPECT_TRUE(t.notices.peek().item(x));
}

TEST(ToastQueue, HideDismissAndClear) {
    Toasts t;
    const QUuid a = t.post("A");
    const QUuid b = t.post("B", NoticeLevel::warning);

    t.queue.hide(a);
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{b}));
    EXPECT_TRUE(t.notices.peek().item(a)) << "hiding keeps the notice";
    // The pending hide must go with the toast. Otherwise the old one for A, due at 6 s, would cut
    // short the toast raised again below.
    EXPECT_EQ(t.dismissTasks.count(a), 0u);

    // A repeat of a closed toast brings it back at the top.
    t.clock.advance(1s);
    t.post("A");
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{a, b}));

    // Unlike hide, this also takes the notice out of the history.
    t.queue.dismiss(b);
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{a}));
    EXPECT_FALSE(t.notices.peek().item(b)) << "dismissing removes the notice";
    EXPECT_EQ(t.dismissTasks.count(b), 0u);

    // Hiding an id that is not shown still writes once and changes nothing.
    const int writes = t.toastWrites;
    t.queue.hide(QUuid::createUuid());
    EXPECT_EQ(t.toastWrites, writes + 1);
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{a}));
}

TEST(ToastQueue, ClearingLeavesNoHideToFireIntoLaterNotices) {
    Toasts t;
    t.post("A");
    t.post("B", NoticeLevel::warning);
    t.queue.clear();
    EXPECT_TRUE(t.shown().empty());
    EXPECT_TRUE(t.notices.peek().items.empty());
    EXPECT_TRUE(t.dismissTasks.empty());
    // An empty map alone would not prove that the timers were cancelled, so the clock is asked as
    // well.
    EXPECT_EQ(t.clock.pendingTimers(), 0u);

    t.clock.advance(3s);
    const QUuid c = t.post("C", NoticeLevel::warning);
    // The time is now 14 s, past 6 s for A and 12 s for B. C was posted at 3 s and is due at 15 s,
    // one second later.
    t.clock.advance(11s); // past the old hides of A and B
    EXPECT_EQ(t.shown(), (ToastQueue::ToastIDs{c}));
    t.clock.advance(1s);
    EXPECT_TRUE(t.shown().empty());
}

TEST(ToastQueue, MarksEveryNoticeRead) {
    Toasts t;
    t.post("A", NoticeLevel::error);
    t.post("B");
    int noticeWrites = 0;
    Subscription watch = t.notices.onChange([&] { ++noticeWrites; });
    t.queue.markAllRead();
    // Two notices are marked in a single write, so observers are told once and not once per
    // notice.
    EXPECT_EQ(noticeWrites, 1);
    EXPECT_EQ(t.notices.peek().unreadWorstLevel(), std::nullopt);
}

TEST(ToastQueue, NoHideRunsOnceTheContextIsGone) {
    Toasts t;
    t.post("A");
    const int writes = t.toastWrites;
    // The hide of A is still pending, due at 6 s. Destroying the context must stop it from running
    // when the clock passes that time.
    t.context.reset();
    t.clock.advance(10s);
    EXPECT_EQ(t.toastWrites, writes);
    // The toast stays in the list because nothing is left to hide it.
    EXPECT_EQ(t.shown().size(), 1u);
}

TEST(ToastQueue, ANoticeOfAnyLengthIsFiledCutToWhatItsToastShows) {
    Toasts t;
    // About one million characters, far more than a toast shows.
    const std::string huge = "Alerta " + std::string(1 << 20, 'M');
    const QUuid id = t.post(huge, NoticeLevel::warning);
    const std::optional<orvane::notices::NoticeItem> item = t.notices.peek().item(id);
    ASSERT_TRUE(item);
    // The cut is made before filing, so the history holds the short text too, not just the toast.
    EXPECT_EQ(item->text, orvane::presentation::ShownText::boundedUtf8(
                              huge, orvane::presentation::ShownText::noticeCharacters));
    EXPECT_LT(item->text.size(), 2000u);
    EXPECT_EQ(t.shown(), ToastQueue::ToastIDs{id});
    // The same text again raises the same notice.
    t.clock.advance(1s);
    // The same input is cut to the same text and so gives the same key. One second later it joins
    // the existing group and gets its id back.
    EXPECT_EQ(t.post(huge, NoticeLevel::warning), id);
}
