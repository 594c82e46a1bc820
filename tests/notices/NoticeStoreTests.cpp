/*
 * Checks how a NoticeStore groups repeated notices, decides whether a toast is due and keeps a
 * bounded list with the latest notice in front. An ingest builds a key from the level and the code
 * or text, then either adds an item or updates the one with that key. The time since that item's
 * last repeat decides whether its count goes on or starts again at 1. Times are passed in as
 * offsets from a fixed start, so no test waits or depends on the real clock.
 */
#include "notices/NoticeStore.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using orvane::notices::NoticeItem;
using orvane::notices::NoticeLevel;
using orvane::notices::NoticeStore;
using orvane::platform::WallTime;

namespace {

const WallTime t0 = WallTime(std::chrono::seconds(1'800'000'000));

// The cast lets a nanosecond offset be added even if the wall clock's own tick is coarser, a
// conversion that chrono does not make implicitly.
WallTime at(std::chrono::nanoseconds offset) {
    return t0 + std::chrono::duration_cast<WallTime::duration>(offset);
}

} // namespace

TEST(NoticeLevel, ReadsTheEngineAlertLevelExactly) {
    struct Case {
        std::optional<std::string> wire;
        NoticeLevel level;
    };
    // The match is on the exact bytes: another case, a leading blank, an unknown word, an empty
    // string and a missing value give info rather than a failure.
    const std::vector<Case> cases{
        {"error", NoticeLevel::error},  {"warning", NoticeLevel::warning}, {"Error", NoticeLevel::info},
        {"Warning", NoticeLevel::info}, {"info", NoticeLevel::info},       {"critical", NoticeLevel::info},
        {"", NoticeLevel::info},        {" error", NoticeLevel::info},     {std::nullopt, NoticeLevel::info},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NoticeLevel::fromWire(c.wire), c.level) << c.wire.value_or("<none>");
    }
}

TEST(NoticeLevel, NumbersOrderAndTimesToLive) {
    EXPECT_LT(NoticeLevel::info, NoticeLevel::warning);
    EXPECT_LT(NoticeLevel::warning, NoticeLevel::error);
    EXPECT_EQ(NoticeLevel::fromRawValue(0), NoticeLevel::info);
    EXPECT_EQ(NoticeLevel::fromRawValue(2), NoticeLevel::error);
    // Numbers outside 0 to 2 give no level instead of being clamped to the nearest one.
    EXPECT_EQ(NoticeLevel::fromRawValue(3), std::nullopt);
    EXPECT_EQ(NoticeLevel::fromRawValue(-1), std::nullopt);
    EXPECT_EQ(NoticeLevel::info.toastTTL(), 6.0);
    EXPECT_EQ(NoticeLevel::warning.toastTTL(), 12.0);
    // No value means that the toast has no time limit, which differs from a limit of zero.
    EXPECT_EQ(NoticeLevel::error.toastTTL(), std::nullopt);
}

TEST(NoticeStore, GroupingKey) {
    struct Case {
        NoticeLevel level;
        std::optional<std::string> code;
        std::string text;
        std::string key;
    };
    // A key is the level's number, a bar, and the code without its outer blanks. If the code is
    // missing or blank, the text is used instead and keeps its own blanks, so " com espaços " at
    // error level gives "2| com espaços ".
    const std::vector<Case> cases{
        {NoticeLevel::info, std::nullopt, "Salvo.", "0|Salvo."},
        {NoticeLevel::error, std::nullopt, " com espaços ", "2| com espaços "},
        {NoticeLevel::warning, "capture_stopped", "Captura parada", "1|capture_stopped"},
        {NoticeLevel::warning, " \t capture_stopped\u00a0", "x", "1|capture_stopped"},
        {NoticeLevel::warning, "\u2003code\u3000", "x", "1|code"},
        {NoticeLevel::warning, "   ", "o texto", "1|o texto"},
        {NoticeLevel::warning, "", "o texto", "1|o texto"},
        // Line breaks are not blanks.
        {NoticeLevel::info, "\ncode\n", "x", "0|\ncode\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NoticeStore::key(c.level, c.code, c.text), c.key) << c.key;
    }
}

TEST(NoticeStore, FirstNoticeOfEachLevel) {
    // A new store for each level keeps the three ingests apart, so the list size of 1 and the
    // count of 1 belong to the level under test.
    for (NoticeLevel level : {NoticeLevel::info, NoticeLevel::warning, NoticeLevel::error}) {
        NoticeStore store;
        const NoticeStore::Ingest answer = store.ingest(level, std::nullopt, "Algo", t0);
        EXPECT_TRUE(answer.raisesToast);
        EXPECT_FALSE(answer.grouped);
        EXPECT_EQ(answer.toastTTL, level.toastTTL());
        ASSERT_EQ(store.items.size(), 1u);
        const NoticeItem& item = store.items.front();
        EXPECT_EQ(item.id, answer.id);
        EXPECT_FALSE(item.id.isNull());
        EXPECT_EQ(item.count, 1);
        EXPECT_EQ(item.firstAt, t0);
        EXPECT_EQ(item.lastAt, t0);
        EXPECT_FALSE(item.routine);
        EXPECT_FALSE(item.read);
    }
}

// One notice repeated at the given offsets; each row is what the store holds after that repeat.
TEST(NoticeStore, RepeatsGroupWithinTheWindowAndRestartAfterIt) {
    struct Step {
        std::chrono::nanoseconds offset;
        std::int64_t count;
        bool routine;
        bool raisesToast;
        // Start of the current count, not of the item: it moves to the new offset when the group
        // restarts.
        std::chrono::nanoseconds firstAt;
    };
    struct Case {
        std::string name;
        NoticeLevel level;
        std::vector<Step> steps;
    };
    // In the warning sequence the third repeat, at 60 s, makes the group routine and stops its
    // toasts. The step at 300 s comes 210 s after the one at 90 s, more than the 120 s window, so
    // the count returns to 1 and a toast is raised again. Errors become routine at the same count
    // but go on raising.
    const std::vector<Case> cases{
        {"warning worked sequence",
         NoticeLevel::warning,
         {{0s, 1, false, true, 0s},
          {30s, 2, false, true, 0s},
          {60s, 3, true, false, 0s},
          {90s, 4, true, false, 0s},
          {300s, 1, false, true, 300s}}},
        {"errors always raise",
         NoticeLevel::error,
         {{0s, 1, false, true, 0s},
          {30s, 2, false, true, 0s},
          {60s, 3, true, true, 0s},
          {90s, 4, true, true, 0s},
          {300s, 1, false, true, 300s}}},
        {"exactly 120 s still groups",
         NoticeLevel::info,
         {{0s, 1, false, true, 0s}, {120s, 2, false, true, 0s}}},
        {"120.001 s restarts",
         NoticeLevel::info,
         {{0s, 1, false, true, 0s}, {120'001ms, 1, false, true, 120'001ms}}},
        {"the window runs from the latest repeat",
         NoticeLevel::info,
         {{0s, 1, false, true, 0s}, {100s, 2, false, true, 0s}, {220s, 3, true, false, 0s}}},
        {"a restarted routine group is no longer routine",
         NoticeLevel::info,
         {{0s, 1, false, true, 0s},
          {1s, 2, false, true, 0s},
          {2s, 3, true, false, 0s},
          {123s, 1, false, true, 123s},
          {124s, 2, false, true, 123s}}},
    };
    for (const Case& c : cases) {
        NoticeStore store;
        // Set once from the first step and kept for the whole sequence, because a restart reuses
        // the item and its id.
        std::optional<QUuid> id;
        for (const Step& step : c.steps) {
            const auto answer = store.ingest(c.level, std::nullopt, "Mesma mensagem", at(step.offset));
            SCOPED_TRACE(c.name + " at " + std::to_string(step.offset.count()));
            if (!id) {
                id = answer.id;
            }
            EXPECT_EQ(answer.id, *id) << "the group keeps its id";
            // Grouped means that an existing item was reused, not that its count went on. At 300 s
            // in the first case the count is 1 again, yet grouped is true.
            EXPECT_EQ(answer.grouped, step.offset != c.steps.front().offset);
            EXPECT_EQ(answer.raisesToast, step.raisesToast);
            EXPECT_EQ(answer.toastTTL, c.level.toastTTL());
            ASSERT_EQ(store.items.size(), 1u);
            EXPECT_EQ(store.items[0].count, step.count);
            EXPECT_EQ(store.items[0].routine, step.routine);
            EXPECT_EQ(store.items[0].firstAt, at(step.firstAt));
            EXPECT_EQ(store.items[0].lastAt, at(step.offset));
        }
    }
}

TEST(NoticeStore, WhatMakesTwoNoticesTheSame) {
    struct Case {
        std::string name;
        NoticeLevel firstLevel;
        std::optional<std::string> firstCode;
        std::string firstText;
        NoticeLevel secondLevel;
        std::optional<std::string> secondCode;
        std::string secondText;
        bool sameItem;
    };
    // Codes and texts share one key space within a level. The text "c1" without a code and the
    // code " c1 " both give "0|c1", so the third case ends with one item although the texts
    // differ.
    const std::vector<Case> cases{
        {"same text, other level", NoticeLevel::info, {}, "A", NoticeLevel::warning, {}, "A", false},
        {"code and no code, same text", NoticeLevel::info, "c1", "A", NoticeLevel::info, {}, "A", false},
        {"code equal to a code-less text",
         NoticeLevel::info,
         {},
         "c1",
         NoticeLevel::info,
         " c1 ",
         "other",
         true},
        {"codes differing by blanks", NoticeLevel::warning, "  c1", "A", NoticeLevel::warning, "c1\t", "B",
         true},
        {"blank code keys by text", NoticeLevel::warning, "  ", "A", NoticeLevel::warning, {}, "A", true},
        {"different codes", NoticeLevel::warning, "c1", "A", NoticeLevel::warning, "c2", "A", false},
        {"texts differing by a blank", NoticeLevel::info, {}, "A", NoticeLevel::info, {}, "A ", false},
    };
    for (const Case& c : cases) {
        NoticeStore store;
        const auto first = store.ingest(c.firstLevel, c.firstCode, c.firstText, t0);
        // One second lies well inside the window, so the key alone decides the result here.
        const auto second = store.ingest(c.secondLevel, c.secondCode, c.secondText, at(1s));
        EXPECT_EQ(first.id == second.id, c.sameItem) << c.name;
        EXPECT_EQ(second.grouped, c.sameItem) << c.name;
        EXPECT_EQ(store.items.size(), c.sameItem ? 1u : 2u) << c.name;
    }
}

TEST(NoticeStore, AGroupShowsTheNewestTextAndKeepsItsFirstCode) {
    NoticeStore store;
    store.ingest(NoticeLevel::warning, "  disk_low ", "Pouco espaço: 9%", t0);
    store.ingest(NoticeLevel::warning, "disk_low", "Pouco espaço: 5%", at(10s));
    ASSERT_EQ(store.items.size(), 1u);
    EXPECT_EQ(store.items[0].text, "Pouco espaço: 5%");
    // The code is stored as it first arrived, blanks included, while the key holds the trimmed
    // form. Comparing stored codes instead of keys would miss this match.
    EXPECT_EQ(store.items[0].code, "  disk_low ");
    EXPECT_EQ(store.items[0].key, "1|disk_low");
}

TEST(NoticeStore, KeepsTheFortyMostRecentlyIngestedGroups) {
    NoticeStore store;
    // The notices arrive one second apart, which leaves n39 at the front and n0 at the back.
    for (int i = 0; i < 40; ++i) {
        store.ingest(NoticeLevel::info, std::nullopt, "n" + std::to_string(i), at(std::chrono::seconds(i)));
    }
    ASSERT_EQ(store.items.size(), 40u);
    // A repeat of the oldest moves it to the front and removes nothing.
    store.ingest(NoticeLevel::info, std::nullopt, "n0", at(50s));
    ASSERT_EQ(store.items.size(), 40u);
    // Recency of ingest sets the order, not the first arrival: n0 is the oldest group, but its
    // repeat puts it ahead of n39 and leaves n1 last.
    EXPECT_EQ(store.items.front().text, "n0");
    EXPECT_EQ(store.items.back().text, "n1");

    // The 41st distinct notice pushes out the one ingested least recently.
    store.ingest(NoticeLevel::info, std::nullopt, "new", at(51s));
    ASSERT_EQ(store.items.size(), 40u);
    EXPECT_EQ(store.items.front().text, "new");
    // With n1 gone, n2 is the next to go. Had the limit followed the first arrival, n0 would have
    // been removed instead.
    EXPECT_EQ(store.items.back().text, "n2");
    for (const NoticeItem& item : store.items) {
        EXPECT_NE(item.text, "n1");
    }
}

TEST(NoticeStore, ReadStateAndWorstUnreadLevel) {
    NoticeStore store;
    // An empty store has no worst level, and marking it read must leave it empty.
    EXPECT_EQ(store.unreadWorstLevel(), std::nullopt);
    store.markAllRead();
    EXPECT_TRUE(store.items.empty());

    store.ingest(NoticeLevel::error, std::nullopt, "Falhou", t0);
    store.ingest(NoticeLevel::info, std::nullopt, "Salvo", at(1s));
    // The error wins although the info notice is newer, since the level is compared and not the
    // position.
    EXPECT_EQ(store.unreadWorstLevel(), NoticeLevel::error);
    store.markAllRead();
    EXPECT_EQ(store.unreadWorstLevel(), std::nullopt);

    // A repeat makes its item unread and moves it to the front.
    store.ingest(NoticeLevel::info, std::nullopt, "Outro", at(2s));
    store.ingest(NoticeLevel::info, std::nullopt, "Salvo", at(3s));
    // The order is now Salvo, Outro, Falhou. Outro moved down when Salvo was repeated, and the
    // error read earlier is at index 2.
    EXPECT_EQ(store.items[0].text, "Salvo");
    EXPECT_FALSE(store.items[0].read);
    EXPECT_TRUE(store.items[2].read) << "the read error stays read";
    EXPECT_EQ(store.unreadWorstLevel(), NoticeLevel::info) << "a read error does not count";
}

TEST(NoticeStore, LooksItemsUpById) {
    NoticeStore store;
    const auto a = store.ingest(NoticeLevel::info, std::nullopt, "A", t0);
    const auto b = store.ingest(NoticeLevel::warning, std::nullopt, "B", t0);
    ASSERT_TRUE(store.item(a.id));
    EXPECT_EQ(store.item(a.id)->text, "A");
    EXPECT_EQ(store.item(b.id)->level, NoticeLevel::warning);
    // A fresh random id stands for a notice that is not in the store; the lookup answers with no
    // value.
    EXPECT_EQ(store.item(QUuid::createUuid()), std::nullopt);
}
