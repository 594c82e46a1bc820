// The model's event list: its index by id and its count of events without a camera follow every
// kind of change, and a live event put first into a long list moves none of the events already held.

#include "ModelFixture.h"
#include "app-model/EventList.h"
#include "records/Equality.h"
#include "records/StreamMessages.h"
#include "support/PeakMemory.h"

#include <functional>

namespace orvane::app::testing {
namespace {

records::Event named(const std::string& id, const std::string& label = {}) {
    records::Event event;
    event.id = id;
    event.label = label;
    return event;
}

std::string order(const EventList& list) {
    std::string ids;
    for (const records::Event& event : list) {
        ids += event.id + (event.label ? *event.label : "") + " ";
    }
    return ids;
}

// Every id's position is that of its first event, as a search from the front finds it.
void expectIndexMatchesOrder(const EventList& list, const std::vector<std::string>& gone) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::size_t first = 0;
        while (list[first].id != list[i].id) {
            ++first;
        }
        ASSERT_EQ(list.position(list[i].id), first) << list[i].id;
        EXPECT_EQ(list.find(list[i].id), &list[first]);
    }
    for (const std::string& id : gone) {
        EXPECT_FALSE(list.position(id).has_value()) << id;
        EXPECT_EQ(list.find(id), nullptr);
    }
}

TEST(EventList, TheIndexFollowsEveryChange) {
    struct Case {
        const char* what;
        std::function<void(EventList&)> change;
        std::string order;
        std::vector<std::string> gone;
    };
    const Case cases[] = {
        {"put first and last",
         [](EventList& l) {
             l.pushFront(named("n"));
             l.pushBack(named("z"));
         },
         "n a b c z ",
         {}},
        {"many put first",
         [](EventList& l) {
             for (const char* id : {"x", "y", "w"})
                 l.pushFront(named(id));
         },
         "w y x a b c ",
         {}},
        {"replaced under the same id", [](EventList& l) { l.replace(1, named("b", "2")); }, "a b2 c ", {}},
        {"replaced under a new id", [](EventList& l) { l.replace(1, named("q")); }, "a q c ", {"b"}},
        {"changed in place",
         [](EventList& l) { l.change(2, [](records::Event& e) { e.id = "r"; }); },
         "a b r ",
         {"c"}},
        {"a span taken out",
         [](EventList& l) {
             l.pushFront(named("n"));
             l.erase(1, 3);
         },
         "n c ",
         {"a", "b"}},
        {"taken out by a test",
         [](EventList& l) { EXPECT_EQ(l.eraseIf([](auto& e) { return e.id == "b"; }), 1u); },
         "a c ",
         {"b"}},
        {"rewritten",
         [](EventList& l) { l.rewrite([](auto& items) { std::swap(items[0], items[2]); }); },
         "c b a ",
         {}},
        // A repeated id names its first event: one put in front, not one put behind.
        {"an id again in front", [](EventList& l) { l.pushFront(named("c", "2")); }, "c2 a b c ", {}},
        {"an id again behind", [](EventList& l) { l.pushBack(named("a", "2")); }, "a b c a2 ", {}},
        {"a camera named in place",
         [](EventList& l) { l.change(1, [](records::Event& e) { e.sourceId = "cam2"; }); },
         "a b c ",
         {}},
        {"the camera's event replaced by one without",
         [](EventList& l) { l.replace(0, named("a")); },
         "a b c ",
         {}},
        {"the first of a repeated id taken out",
         [](EventList& l) {
             l.pushBack(named("a", "2"));
             l.erase(0, 1);
         },
         "b c a2 ",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        records::Event withCamera = named("a");
        withCamera.sourceId = "cam1";
        EventList list{withCamera, named("b"), named("c")};
        c.change(list);
        EXPECT_EQ(order(list), c.order);
        expectIndexMatchesOrder(list, c.gone);
        // The events without a camera stay counted through the change.
        EXPECT_EQ(list.counted(), static_cast<std::size_t>(std::ranges::count_if(
                                      list, [](const records::Event& e) { return !e.sourceId; })));
    }
}

using LoadedEvents = ModelFixture;

TEST_F(LoadedEvents, ALiveEventAtTheTopOfALongListMovesNoneOfTheOthers) {
    AppModel& m = build();
    constexpr std::size_t count = 100'000;
    std::vector<records::Event> all;
    all.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        all.push_back(named("evt_" + std::to_string(i), "Evento " + std::to_string(i)));
    }
    m.catalog.events.set(std::move(all));
    m.catalog.eventsTotal.set(std::int64_t(count));
    const records::Event* oldest = &m.catalog.events.peek().back();
    const records::Event* newest = &m.catalog.events.peek().front();

    ASSERT_TRUE(orvane::testing::resetPeakResident());
    const std::int64_t before = orvane::testing::peakResidentBytes();
    records::EventEnvelope fresh;
    fresh.event = named("evt_live", "Ao vivo");
    m.applyStreamRecord(records::StreamRecord(std::move(fresh)));
    const std::int64_t grown = orvane::testing::peakResidentBytes() - before;

    ASSERT_EQ(m.catalog.events.peek().size(), count + 1);
    EXPECT_EQ(m.catalog.events.peek().front().id, "evt_live");
    EXPECT_EQ(m.catalog.eventsTotal.peek(), std::int64_t(count) + 1);
    // Held where they were: nothing was copied or moved to make room.
    EXPECT_EQ(&m.catalog.events.peek()[1], newest);
    EXPECT_EQ(&m.catalog.events.peek().back(), oldest);
    if (orvane::testing::residentSizeIsMeaningful) {
        // A list that moved into a larger buffer would hold both for a moment: 260 MB.
        EXPECT_LT(grown, orvane::testing::mebibytes(16)) << (grown >> 20) << " MiB";
    }

    // A newer copy of the oldest event takes its place.
    records::EventEnvelope again;
    again.event = named("evt_" + std::to_string(count - 1), "Revisto");
    m.applyStreamRecord(records::StreamRecord(std::move(again)));
    EXPECT_EQ(m.catalog.events.peek().back().label, "Revisto");
    EXPECT_EQ(m.catalog.events.peek().size(), count + 1);
    EXPECT_EQ(m.event("evt_" + std::to_string(count - 1))->label, "Revisto");
}

} // namespace
} // namespace orvane::app::testing
