// The catalog's list follows the model's changes row by row: a stream "event" message for a loaded
// event signals that one row, a new event inserts one row, a deletion removes one, a further page
// appends, and only a replaced list resets it. The catalog's filter follows each of those changes
// with the rows that pass.

#include "EventCatalogFixture.h"
#include "events/CatalogFilter.h"
#include "events/CatalogFilterProxy.h"
#include "events/EventListModel.h"
#include "events/EventParts.h"
#include "records/Equality.h"
#include "records/Event.h"
#include "support/ModelTester.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <functional>

using namespace std::chrono_literals;
using namespace orvane;
using orvane::testing::checkModel;
using orvane::testing::settle;
using orvane::testing::waitUntil;

namespace {

// Shared helpers for the list tests. Spies count the signals a model sends, span and rows decode
// their arguments, and listed and loaded give the ids as the list and the catalog hold them, so
// that comparing the two checks both content and order.
class EventListRows : public orvane::testing::EventCatalogFixture {
protected:
    // Works on any item model, so the same spies watch the list and the proxy. Recording starts at
    // construction, which is why the tests create them after the models are set up.
    struct Spies {
        explicit Spies(QAbstractItemModel* rows)
            : reset(rows, &QAbstractItemModel::modelReset)
            , changed(rows, &QAbstractItemModel::dataChanged)
            , inserted(rows, &QAbstractItemModel::rowsInserted)
            , removed(rows, &QAbstractItemModel::rowsRemoved) {}
        QSignalSpy reset;
        QSignalSpy changed;
        QSignalSpy inserted;
        QSignalSpy removed;
        // After this, at(0) is the first signal of the next step. A spy that is not cleared keeps
        // counting over the whole test.
        void clear() {
            reset.clear();
            changed.clear();
            inserted.clear();
            removed.clear();
        }
    };

    // dataChanged carries the top left and bottom right index, both inclusive, so a change to row
    // 2 alone gives {2, 2}.
    static std::pair<int, int> span(const QList<QVariant>& signal) {
        return {signal.at(0).value<QModelIndex>().row(), signal.at(1).value<QModelIndex>().row()};
    }
    // rowsInserted and rowsRemoved carry the parent first, then the first and last row, both
    // inclusive. One row added at the top gives {0, 0}.
    static std::pair<int, int> rows(const QList<QVariant>& signal) {
        return {signal.at(1).toInt(), signal.at(2).toInt()};
    }

    std::vector<std::string> listed(const events::EventListModel& list) const {
        std::vector<std::string> ids;
        for (int row = 0; row < list.rowCount(); ++row) {
            ids.push_back(list.eventAt(row)->id);
        }
        return ids;
    }
    std::vector<std::string> loaded() const {
        std::vector<std::string> ids;
        for (const auto& e : model->catalog.events.peek()) {
            ids.push_back(e.id);
        }
        return ids;
    }
};

} // namespace

TEST_F(EventListRows, StreamMessagesChangeOneRowAndNeverResetTheList) {
    events::EventListModel list(events::listParts(model->view()));
    // Declared after the list, so it is destroyed before the source it reads. No filter is set in
    // this test, hence the equal row counts below.
    events::CatalogFilterProxy proxy(list, model->station.sources.peek());
    checkModel(list);
    checkModel(proxy);
    // Records 2 and 4 are addressed by position further down.
    ASSERT_GE(list.rowCount(), 5);
    ASSERT_EQ(proxy.rowCount(), list.rowCount());
    Spies spies(&list);
    Spies proxied(&proxy);

    // A copy of the id, since the messages below change the list it comes from.
    const std::string third = model->catalog.events.peek()[2].id;
    model->handleSSE("event",
                     QByteArray(R"({"event":{"id":")") + third.c_str() + R"(","label":"Novo nome"}})");
    ASSERT_EQ(spies.changed.count(), 1);
    EXPECT_EQ(span(spies.changed.at(0)), std::make_pair(2, 2));
    EXPECT_EQ(list.eventAt(2)->label, "Novo nome");
    EXPECT_EQ(proxied.changed.count(), 1);
    // Counts cannot be negative, so a zero sum means each of the three is zero.
    EXPECT_EQ(spies.reset.count() + spies.inserted.count() + spies.removed.count(), 0);

    // The same record again changes nothing.
    spies.clear();
    model->handleSSE("event",
                     QByteArray(R"({"event":{"id":")") + third.c_str() + R"(","label":"Novo nome"}})");
    EXPECT_EQ(spies.changed.count(), 0);

    const std::int64_t total = model->catalog.eventsTotal.peek();
    // An id the list does not hold goes in at row 0 and raises the total by one; every older event
    // moves down a row.
    model->handleSSE("event", R"({"event":{"id":"evt_stream_new","label":"Chegou agora"}})");
    ASSERT_EQ(spies.inserted.count(), 1);
    EXPECT_EQ(rows(spies.inserted.at(0)), std::make_pair(0, 0));
    EXPECT_EQ(list.eventAt(0)->id, "evt_stream_new");
    EXPECT_EQ(model->catalog.eventsTotal.peek(), total + 1);
    EXPECT_EQ(proxied.inserted.count(), 1);

    spies.clear();
    // Read after the insertion, so position 4 already allows for the new row at the top.
    const std::string fifth = model->catalog.events.peek()[4].id;
    model->handleSSE("clip",
                     QByteArray(R"({"event_id":")") + fifth.c_str() + R"(","clip":{"state":"saved"}})");
    ASSERT_EQ(spies.changed.count(), 1);
    EXPECT_EQ(span(spies.changed.at(0)), std::make_pair(4, 4));

    spies.clear();
    model->deleteEvent(fifth);
    // The removal may be signalled only after deleteEvent returns, so the test waits for it before
    // reading the row.
    ASSERT_TRUE(waitUntil([&] { return spies.removed.count() == 1; }));
    EXPECT_EQ(rows(spies.removed.at(0)), std::make_pair(4, 4));
    EXPECT_EQ(listed(list), loaded());

    // Lets pending work finish first, so that a late reset would still be counted.
    ASSERT_TRUE(settle());
    EXPECT_EQ(spies.reset.count(), 0) << "no change so far replaced the list";
    // The proxy's spies were never cleared, so this covers the test from its start.
    EXPECT_EQ(proxied.reset.count(), 0);

    // A reload replaces the whole list: one reset.
    load(300);
    EXPECT_EQ(spies.reset.count(), 1);
    EXPECT_EQ(listed(list), loaded());
}

// With a filter applied, after every kind of change the proxy shows the list's events that pass,
// in the list's order, and a row the view holds keeps its event.
TEST_F(EventListRows, TheFilteredRowsFollowEveryChange) {
    events::EventListModel list(events::listParts(model->view()));
    events::CatalogFilterProxy proxy(list, model->station.sources.peek());
    checkModel(list);
    checkModel(proxy);
    // Renames the event when the id is listed and otherwise adds a new one at the top; the steps
    // below use it for both.
    const auto label = [&](const std::string& id, const char* text) {
        model->handleSSE("event",
                         QByteArray(R"({"event":{"id":")") + id.c_str() + R"(","label":")" + text + R"("}})");
    };
    // Returns only when the id has left the list, so the checks after a step see the deletion.
    // ASSERT_TRUE leaves just this lambda, not the test.
    const auto remove = [&](const std::string& id) {
        model->deleteEvent(id);
        ASSERT_TRUE(waitUntil([&] { return list.rowOf(id) < 0; }));
    };
    // The rows are compared right after this returns, so the filter is put in force here and not
    // left pending.
    const auto filterBy = [&](const char* text) {
        proxy.setFilter({.searchText = text}, false);
        proxy.applyNow();
    };
    // Taken once, before any change. The steps name events by these ids because row numbers shift
    // as events come and go.
    const std::vector<std::string> ids = loaded();
    ASSERT_GE(ids.size(), 6u);
    label(ids[1], "alvo um");
    label(ids[4], "alvo dois");
    label(ids[5], "alvo três");
    filterBy("alvo");
    const auto shown = [&] {
        std::vector<std::string> out;
        for (int row = 0; row < proxy.rowCount(); ++row) {
            out.push_back(proxy.index(row, 0).data(events::EventListModel::IdRole).toString().toStdString());
        }
        return out;
    };
    // The expected rows, worked out afresh by running the proxy's applied filter over the whole
    // list. Comparing them with shown() tests the proxy's row by row updates against a full pass.
    const auto passing = [&] {
        const events::CatalogFilter filter(proxy.applied(), model->station.sources.peek());
        std::vector<std::string> out;
        for (int row = 0; row < list.rowCount(); ++row) {
            if (filter.passes(*list.eventAt(row))) {
                out.push_back(list.eventAt(row)->id);
            }
        }
        return out;
    };
    ASSERT_EQ(shown(), (std::vector<std::string>{ids[1], ids[4], ids[5]}));
    // Points at ids[4], which no step removes or relabels. Qt moves a persistent index along with
    // its row: 1 at first, 2 once "alvo novo" arrives above it, 1 again when ids[1] leaves.
    const QPersistentModelIndex held = proxy.index(1, 0);

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other, so their order matters: the rows expected at the end are the
    // sum of all of them.
    const Step steps[] = {
        {"a live event that passes, first", [&] { label("evt_novo_alvo", "alvo novo"); }},
        {"a live event that does not pass", [&] { label("evt_outro", "outro"); }},
        {"a shown event leaves the filter", [&] { label(ids[1], "fora"); }},
        {"a hidden event enters it", [&] { label(ids[3], "alvo quatro"); }},
        {"a hidden event taken out", [&] { remove(ids[2]); }},
        {"a shown event taken out", [&] { remove(ids[5]); }},
        {"a live event first again", [&] { label("evt_mais_um", "alvo mais um"); }},
        {"every event", [&] { filterBy(""); }},
        {"the filter again", [&] { filterBy("alvo"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(shown(), passing());
        EXPECT_EQ(held.data(events::EventListModel::IdRole).toString().toStdString(), ids[4]);
        // Looking the event up from the source must lead to the same proxy row that the held index
        // has followed.
        EXPECT_EQ(proxy.mapFromSource(list.index(list.rowOf(ids[4]))), QModelIndex(held));
    }
    // ids[1] was relabelled out, ids[5] deleted and ids[3] relabelled in; the two live events
    // stand on top, newest first.
    EXPECT_EQ(shown(), (std::vector<std::string>{"evt_mais_um", "evt_novo_alvo", ids[3], ids[4]}));
}

TEST_F(EventListRows, PagesAppendAndUntoldChangesAreCaught) {
    // A short first page leaves more events to fetch, which the total confirms below.
    load(5);
    events::EventListModel list(events::listParts(model->view()));
    checkModel(list);
    ASSERT_EQ(list.rowCount(), 5);
    ASSERT_GT(model->catalog.eventsTotal.peek(), 5);
    EXPECT_FALSE(list.canFetchMore({})) << "the list never asks for a page itself";
    Spies spies(&list);

    platform::detach(model->loadMoreEvents());
    ASSERT_TRUE(waitUntil([&] { return !model->catalog.eventsLoadingMore.peek(); }));
    ASSERT_EQ(spies.inserted.count(), 1);
    // Only the first row is checked, as the page's size is not fixed here; the id comparison
    // covers the rest.
    EXPECT_EQ(rows(spies.inserted.at(0)).first, 5);
    EXPECT_EQ(listed(list), loaded());
    EXPECT_EQ(spies.reset.count(), 0);
    EXPECT_FALSE(list.canFetchMore({}));

    // A writer that changes a record in place without telling: every row is signalled once.
    spies.clear();
    model->catalog.events.mutate(
        [](app::EventList& all) { all.change(1, [](records::Event& e) { e.label = "Mudado"; }); });
    ASSERT_TRUE(waitUntil([&] { return spies.changed.count() == 1; }));
    // Only record 1 was altered, but the list was not told which, so the signal spans every row.
    EXPECT_EQ(span(spies.changed.at(0)), std::make_pair(0, list.rowCount() - 1));
    // One that reorders without telling: the list is rebuilt.
    model->catalog.events.mutate([](app::EventList& all) {
        // The same records in a new order: the row count stays equal, so the change shows only in
        // the sequence of ids.
        std::vector<records::Event> reversed(all.begin(), all.end());
        std::reverse(reversed.begin(), reversed.end());
        all = app::EventList(std::move(reversed));
    });
    ASSERT_TRUE(waitUntil([&] { return spies.reset.count() == 1; }));
    EXPECT_EQ(listed(list), loaded());
}

TEST_F(EventListRows, OneRoleCarriesTheWholeRecord) {
    events::EventListModel list(events::listParts(model->view()));
    checkModel(list);
    const QModelIndex first = list.index(0);
    const auto* event = first.data(events::EventListModel::EventRole).value<const records::Event*>();
    // value() gives a null pointer if the role holds another type, so this must pass before the
    // record is read.
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(*event, model->catalog.events.peek().front());
    EXPECT_EQ(first.data(events::EventListModel::IdRole).toString().toStdString(), event->id);
    EXPECT_FALSE(list.index(list.rowCount()).isValid());
    // The deletion helper above relies on this negative result to see that an event is gone.
    EXPECT_EQ(list.rowOf("no_such_event"), -1);
}
