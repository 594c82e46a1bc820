// The catalog's rows while the engine goes on adding and changing events: the rows on screen stay
// under the pointer, a row follows every change of its event, the counts (painted whole) and
// "Carregar mais" agree with what is loaded after a deletion, a cut title keeps its time, the column
// titles stand over their columns, a live event that leaves the scroll bar's handle in place does
// not repaint it, and a live event repaints only the rows it brings into view (none when the list
// is scrolled away). A row that comes back into the list shows what changed while it was filtered
// out, and the scroll bar judges its handle at the size it has now.

#include "EventCatalogFixture.h"
#include "connection/RemoteImageStore.h"
#include "events/CatalogFilterProxy.h"
#include "events/CatalogScrollBar.h"
#include "events/EventCatalogColumns.h"
#include "events/EventCatalogDelegate.h"
#include "events/EventCatalogView.h"
#include "events/EventListModel.h"
#include "events/EventParts.h"
#include "records/Equality.h"
#include "support/ModelTester.h"
#include "support/PaintCounter.h"
#include "support/QuickPresses.h"
#include "support/WindowPixels.h"
#include "widgets/PaintedText.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace std::chrono_literals;
using namespace orvane;
using orvane::testing::settle;
using orvane::testing::waitUntil;

namespace {

// The text a line showed at each of its paints.
class CountLinePaints : public QObject {
public:
    explicit CountLinePaints(widgets::PaintedText& line)
        : line_(line) {
        line.installEventFilter(this);
    }
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            shown << line_.displayedText();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    widgets::PaintedText& line_;
};

class EventCatalogLiveRows : public orvane::testing::EventCatalogFixture {
protected:
    std::unique_ptr<events::EventCatalogView> makeView(QSize size = {1200, 800}) {
        auto view = std::make_unique<events::EventCatalogView>(events::catalogParts(model->view()), store);
        EXPECT_EQ(orvane::testing::checkModels(*view), 2) << "the list and its filter";
        view->resize(size);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_TRUE(settle());
        return view;
    }
    // The event whose row is at `point` of the list's viewport.
    static std::string eventAt(const events::EventCatalogView& view, QPoint point) {
        const records::Event* event = events::EventListModel::event(view.list()->indexAt(point));
        return event ? event->id : std::string();
    }
    // A new event as the stream brings it.
    void streamEvent(const std::string& id, const std::string& label) {
        const QByteArray data = QStringLiteral(R"({"event":{"id":"%1","label":"%2","state":"active"}})")
                                    .arg(QString::fromStdString(id), QString::fromStdString(label))
                                    .toUtf8();
        model->handleSSE(QStringLiteral("event"), data);
    }
    // A list of `count` events: copies of the demo's under new ids; returns the demo's.
    std::vector<records::Event> loadCopies(std::size_t count) {
        const std::vector<records::Event> demo(model->catalog.events.peek().begin(),
                                               model->catalog.events.peek().end());
        std::vector<records::Event> many;
        for (std::size_t i = 0; many.size() < count; ++i) {
            records::Event copy = demo[i % demo.size()];
            copy.id = "evt_copy_" + std::to_string(i);
            many.push_back(std::move(copy));
        }
        model->catalog.events.set(std::move(many));
        model->catalog.eventChanges.tell({app::EventListChange::Kind::replacedAll, {}});
        return demo;
    }
    // The list's viewport as the window shows it now (what was painted into its backing store).
    static QImage shownRows(const events::EventCatalogView& view) {
        return orvane::testing::shownPixels(*view.list()->viewport());
    }
    void paint(const events::EventCatalogView& view) {
        QCoreApplication::processEvents();
        view.list()->viewport()->repaint();
    }

    connection::RemoteImageStore store;
};

} // namespace

TEST_F(EventCatalogLiveRows, NewEventsAboveAScrolledListLeaveTheShownRowsInPlace) {
    auto view = makeView({1200, 520});
    QScrollBar* bar = view->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 4 * events::EventCatalogDelegate::rowHeight) << "a list that scrolls";

    // Scrolled away from the top, not on a row boundary: each new event leaves the row under the
    // pointer where it was.
    bar->setValue(3 * events::EventCatalogDelegate::rowHeight + 30);
    ASSERT_TRUE(settle());
    const QPoint pointer(200, 150);
    const std::string under = eventAt(*view, pointer);
    ASSERT_FALSE(under.empty());
    const int top = view->list()->visualRect(view->list()->indexAt(pointer)).top();
    for (const char* id : {"evt_live_a", "evt_live_b"}) {
        streamEvent(id, "Luz ao vivo");
        EXPECT_EQ(eventAt(*view, pointer), under) << "at once, before any paint";
        ASSERT_TRUE(settle());
        EXPECT_EQ(eventAt(*view, pointer), under);
        EXPECT_EQ(view->list()->visualRect(view->list()->indexAt(pointer)).top(), top);
    }
    // A double click there opens that very event.
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, pointer);
    streamEvent("evt_live_between", "Luz entre os cliques");
    QTest::mouseDClick(view->list()->viewport(), Qt::LeftButton, {}, pointer);
    QTest::mouseRelease(view->list()->viewport(), Qt::LeftButton, {}, pointer);
    EXPECT_EQ(model->navigation.reviewEventID.peek(), under);
    model->closeReview();

    // A reload that brings a newer event (as after a reconnection) keeps them in place too.
    {
        const std::string shown = eventAt(*view, pointer);
        const int before = view->list()->visualRect(view->list()->indexAt(pointer)).top();
        records::Event reloaded;
        reloaded.id = "evt_reloaded";
        reloaded.label = "Luz da recarga";
        model->catalog.events.mutate(
            [&](auto& held) { held.rewrite([&](auto& list) { list.insert(list.begin(), reloaded); }); });
        model->catalog.eventChanges.tell({app::EventListChange::Kind::replacedAll, {}});
        ASSERT_TRUE(settle());
        EXPECT_EQ(eventAt(*view, pointer), shown);
        EXPECT_EQ(view->list()->visualRect(view->list()->indexAt(pointer)).top(), before);
    }

    // At the very top the new event comes into view first.
    bar->setValue(0);
    ASSERT_TRUE(settle());
    streamEvent("evt_live_c", "Luz no topo");
    ASSERT_TRUE(settle());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(eventAt(*view, QPoint(200, 10)), "evt_live_c");
}

// At the top of the list, the row under the pointer stays under it while events arrive: the menu a
// right click opens is that row's. Once the pointer leaves, the list shows its top again.
TEST_F(EventCatalogLiveRows, AtTheTopTheRowUnderThePointerKeepsItsPlaceAndItsMenu) {
    auto view = makeView({1200, 520});
    QScrollBar* bar = view->list()->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    QWidget* rows = view->list()->viewport();
    const QPoint pointer(200, 4 * events::EventCatalogDelegate::rowHeight + 10);
    // The pointer comes over the row as the window system brings it.
    QWindow* handle = view->windowHandle();
    const QPoint inWindow = rows->mapTo(view.get(), pointer);
    qt_handleMouseEvent(handle, inWindow, handle->mapToGlobal(inWindow), Qt::NoButton, Qt::NoButton,
                        QEvent::MouseMove, Qt::NoModifier, 6'000'000);
    ASSERT_TRUE(waitUntil([&] { return rows->underMouse(); }));
    const std::string under = eventAt(*view, pointer);
    ASSERT_FALSE(under.empty());

    for (const char* id : {"evt_live_top_a", "evt_live_top_b"}) {
        streamEvent(id, "Luz ao vivo");
        EXPECT_EQ(eventAt(*view, pointer), under) << "at once, before any paint";
        ASSERT_TRUE(settle());
        EXPECT_EQ(eventAt(*view, pointer), under);
    }
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, pointer, rows->mapToGlobal(pointer));
    QApplication::sendEvent(rows, &rightClick);
    auto* menu = view->findChild<QMenu*>("rowMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->actions().isEmpty());
    menu->actions().front()->trigger(); // "Ver evento"
    EXPECT_EQ(model->navigation.reviewEventID.peek(), under);
    menu->close();
    model->closeReview();
    ASSERT_TRUE(settle());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(rows, &leave);
    ASSERT_TRUE(settle());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(eventAt(*view, QPoint(200, 10)), "evt_live_top_b") << "the newest first once the pointer left";
}

TEST_F(EventCatalogLiveRows, ADoubleClickOpensTheRowItsFirstClickWasOnWhateverArrivesBetween) {
    auto view = makeView({1200, 520});
    ASSERT_EQ(view->list()->verticalScrollBar()->value(), 0) << "shown from the top";
    const QPoint pointer(200, 2 * events::EventCatalogDelegate::rowHeight + 10);
    const QPoint inWindow = view->list()->viewport()->mapTo(view.get(), pointer);

    // The first event taken out between the clicks moves every row up under the pointer (a live
    // event no longer moves them: the rows under the pointer stay).
    const auto removeEvent = [&](const std::string& id) {
        model->catalog.events.mutate(
            [&](auto& held) { held.eraseIf([&](const records::Event& event) { return event.id == id; }); });
        model->catalog.eventChanges.tell({app::EventListChange::Kind::removed, {id}});
        ASSERT_TRUE(settle());
    };
    const std::string under = eventAt(*view, pointer);
    ASSERT_FALSE(under.empty());
    orvane::testing::timedClick(view.get(), inWindow, 7'000'000);
    removeEvent(eventAt(*view, QPoint(200, 10)));
    ASSERT_NE(eventAt(*view, pointer), under) << "the rows moved";
    orvane::testing::timedClick(view.get(), inWindow, 7'000'150);
    EXPECT_EQ(model->navigation.reviewEventID.peek(), under);
    const QModelIndexList chosen = view->list()->selectionModel()->selectedRows();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(events::EventListModel::event(chosen.front())->id, under)
        << "the second click chose no other row";
    model->closeReview();

    // The row clicked first leaves the list before the second click: that click does nothing.
    const std::string gone = eventAt(*view, pointer);
    orvane::testing::timedClick(view.get(), inWindow, 7'010'000);
    removeEvent(gone);
    ASSERT_NE(eventAt(*view, pointer), gone);
    orvane::testing::timedClick(view.get(), inWindow, 7'010'150);
    EXPECT_EQ(model->navigation.reviewEventID.peek(), std::nullopt);

    // Clicks further apart than the interval are two clicks, each on what it lands on.
    const std::string next = eventAt(*view, pointer);
    orvane::testing::timedClick(view.get(), inWindow, 7'020'000);
    removeEvent(eventAt(*view, QPoint(200, 10)));
    const std::string landed = eventAt(*view, pointer);
    orvane::testing::timedClick(view.get(), inWindow, 7'030'000);
    EXPECT_EQ(model->navigation.reviewEventID.peek(), std::nullopt);
    const QModelIndexList later = view->list()->selectionModel()->selectedRows();
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(events::EventListModel::event(later.front())->id, landed);
    EXPECT_NE(landed, next);

    // The first click lands on a sheet over the list that closes at once (its button did its work),
    // and the second on the row it uncovers: it neither opens that row nor chooses it.
    QWidget sheet(nullptr, Qt::FramelessWindowHint);
    sheet.setGeometry(QRect(view->mapToGlobal(inWindow) - QPoint(40, 20), QSize(80, 40)));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    orvane::testing::timedClick(&sheet, sheet.mapFromGlobal(view->mapToGlobal(inWindow)), 7'040'000);
    sheet.hide();
    orvane::testing::timedClick(view.get(), inWindow, 7'040'150);
    EXPECT_EQ(model->navigation.reviewEventID.peek(), std::nullopt) << "no review opened";
    const QModelIndexList kept = view->list()->selectionModel()->selectedRows();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(events::EventListModel::event(kept.front())->id, landed) << "the row chosen before stays";
}

TEST_F(EventCatalogLiveRows, ALiveEventThatLeavesTheHandleInPlaceDoesNotRepaintTheScrollBar) {
    // A long list: the handle is as short as it gets and one more row moves neither it nor the ends.
    const std::vector<records::Event> demo = loadCopies(3000);
    auto view = makeView({1200, 520});
    auto* bar = qobject_cast<events::CatalogScrollBar*>(view->list()->verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    const int asked = bar->repaintsAsked();
    const int longest = bar->maximum();
    const orvane::testing::PaintCounter barPaints(bar);
    const orvane::testing::PaintCounter rowPaints(view->list()->viewport());
    for (const char* id : {"evt_live_a", "evt_live_b", "evt_live_c"}) {
        streamEvent(id, "Luz ao vivo");
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(bar->maximum(), longest + 3 * events::EventCatalogDelegate::rowHeight);
    EXPECT_EQ(bar->repaintsAsked(), asked) << "the same bar: no repaint for it";
    EXPECT_EQ(barPaints.count, 0);
    EXPECT_GE(rowPaints.count, 1);
    EXPECT_EQ(eventAt(*view, QPoint(200, 10)), "evt_live_c") << "the rows themselves moved";

    // Scrolling moves the handle, and so does a row more in a short list.
    bar->setValue(bar->maximum() / 2);
    EXPECT_EQ(bar->repaintsAsked(), asked + 1);
    ASSERT_TRUE(settle());
    EXPECT_GE(barPaints.count, 1);
    model->catalog.events.set(demo);
    model->catalog.eventChanges.tell({app::EventListChange::Kind::replacedAll, {}});
    ASSERT_TRUE(settle());
    const int shortList = bar->repaintsAsked();
    streamEvent("evt_live_d", "Luz ao vivo");
    ASSERT_TRUE(settle());
    EXPECT_GT(bar->repaintsAsked(), shortList);
}

TEST_F(EventCatalogLiveRows, TheScrollBarComparesTheHandleAtTheSizeItHasNow) {
    // Too short for a handle, any range looks the same; grown, the handle follows the range.
    events::CatalogScrollBar bar(Qt::Vertical);
    bar.setRange(0, 1000);
    bar.setPageStep(100);
    bar.resize(16, 8);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    bar.repaint();
    bar.resize(16, 600);
    ASSERT_TRUE(settle());
    bar.repaint();
    const int asked = bar.repaintsAsked();
    bar.setRange(0, 2000);
    EXPECT_EQ(bar.repaintsAsked(), asked + 1) << "a shorter handle at the bar's new size";
}

TEST_F(EventCatalogLiveRows, ARowBackInTheListShowsWhatChangedWhileItWasFilteredOut) {
    auto view = makeView();
    records::Event changed = model->catalog.events.peek()[1];
    paint(*view);
    ASSERT_FALSE(view->delegate()->laidOutTexts(changed.id).isEmpty());
    const auto filter = [&](const char* search) {
        events::CatalogFilterState state;
        state.searchText = search;
        view->proxy()->setFilter(state, false);
        view->proxy()->applyNow();
        paint(*view);
    };
    filter("nenhum evento tem este texto");
    ASSERT_EQ(view->proxy()->rowCount(), 0);
    changed.label = "Rótulo trocado fora da lista";
    model->upsert(changed);
    filter("");
    EXPECT_EQ(view->delegate()->laidOutTexts(changed.id).value(0), "Rótulo trocado fora da lista");
}

TEST_F(EventCatalogLiveRows, AChangedClipStateReachesItsPaintedRow) {
    auto view = makeView();
    const records::Event listed = model->catalog.events.peek()[1];
    const std::string id = listed.id;
    const auto summary = [&] {
        paint(*view);
        return view->delegate()->laidOutTexts(id).join(u'|');
    };
    // The clip of a listed event is being prepared, then saved: only its clip state changes.
    const auto setClip = [&](const char* state) {
        model->catalog.events.mutate([&](auto& held) {
            held.rewrite([&](auto& list) {
                for (records::Event& event : list) {
                    if (event.id == id) {
                        event.clip = records::ClipInfo{};
                        event.clip->state = state;
                    }
                }
            });
        });
    };
    setClip("preparing");
    model->catalog.eventChanges.tell({app::EventListChange::Kind::replaced, {id}});
    EXPECT_TRUE(summary().contains("vídeo em preparação")) << summary().toStdString();
    // However the change comes, told or not, and with no list signal at all.
    const QSignalBlocker quiet(view->proxy());
    setClip("saved");
    EXPECT_TRUE(summary().contains("vídeo salvo")) << summary().toStdString();
    EXPECT_FALSE(summary().contains("vídeo em preparação"));
}

TEST_F(EventCatalogLiveRows, ADeletionLowersTheCountsAndAFullListOffersNoMorePages) {
    auto view = makeView();
    auto* more = view->findChild<QPushButton*>("moreButton");
    const auto loaded = static_cast<std::int64_t>(model->catalog.events.peek().size());
    const std::int64_t total = model->catalog.eventsTotal.peek();
    ASSERT_EQ(loaded, total) << "the demo catalog fits one page";
    EXPECT_FALSE(more->isVisibleTo(view.get()));

    // Events the stream brings are loaded too: nothing more to ask for.
    streamEvent("evt_live_a", "Luz ao vivo");
    ASSERT_TRUE(settle());
    EXPECT_EQ(view->countText().toStdString(), std::to_string(loaded + 1) + " carregados aqui, " +
                                                   std::to_string(total + 1) + " no catálogo.");
    EXPECT_FALSE(more->isVisibleTo(view.get()));

    const std::string doomed = model->catalog.events.peek()[3].id;
    model->deleteEvent(doomed);
    ASSERT_TRUE(waitUntil([&] { return !model->event(doomed); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(view->countText().toStdString(),
              std::to_string(loaded) + " carregados aqui, " + std::to_string(total) + " no catálogo.");
    EXPECT_FALSE(more->isVisibleTo(view.get()));

    // A longer count is painted whole, also before the header's next layout widens its line.
    load(9);
    ASSERT_TRUE(settle());
    auto* count = view->findChild<widgets::PaintedText*>("countText");
    ASSERT_NE(count, nullptr);
    CountLinePaints paints(*count);
    streamEvent("evt_live_b", "Luz ao vivo");
    ASSERT_TRUE(settle());
    ASSERT_FALSE(paints.shown.isEmpty());
    for (const QString& text : paints.shown) {
        EXPECT_EQ(text.toStdString(), view->countText().toStdString());
    }

    // With part of the catalog loaded, a deletion keeps the rest to load.
    load(5);
    ASSERT_TRUE(settle());
    const std::int64_t catalog = model->catalog.eventsTotal.peek();
    const std::string fifth = model->catalog.events.peek()[4].id;
    model->deleteEvent(fifth);
    ASSERT_TRUE(waitUntil([&] { return !model->event(fifth); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(view->countText().toStdString(),
              "4 carregados aqui, " + std::to_string(catalog - 1) + " no catálogo.");
    EXPECT_TRUE(more->isVisibleTo(view.get()));
}

TEST_F(EventCatalogLiveRows, ACutTitleKeepsItsTimeAndTheColumnTitlesStandOverTheirColumns) {
    // The catalog's room in the main window at its minimum size.
    auto view = makeView({1100 - 316 - 200, 600});
    streamEvent("evt_long", "Luz em movimento muito longa sobre o telhado do vizinho 19/12 05:32:10");
    paint(*view);
    const QString title = view->delegate()->laidOutTexts("evt_long").value(0);
    EXPECT_TRUE(title.endsWith(" 19/12 05:32:10")) << title.toStdString();
    EXPECT_TRUE(title.contains(u'…')) << title.toStdString();
    EXPECT_TRUE(title.startsWith("Luz")) << title.toStdString();

    // The header's titles stand over the rows' columns at every window width, also once a
    // vertical scroll bar narrows the rows, and when the table scrolls sideways.
    auto* header = view->findChild<QWidget*>("columnHeader");
    ASSERT_NE(header, nullptr);
    QAbstractItemView* list = view->list();
    const auto check = [&](const std::string& when) {
        ASSERT_TRUE(settle());
        const QRect row = list->visualRect(view->proxy()->index(0, 0));
        const auto widths = events::EventCatalogColumns::widths(row.width());
        int x =
            list->viewport()->mapTo(view.get(), row.topLeft()).x() - header->mapTo(view.get(), QPoint()).x();
        const QVariantList lefts = header->property("columnLefts").toList();
        ASSERT_EQ(lefts.size(), events::EventCatalogColumns::count) << when;
        for (int i = 0; i < events::EventCatalogColumns::count; ++i) {
            EXPECT_EQ(lefts[i].toInt(), x) << when << ", column " << i;
            x += widths[static_cast<std::size_t>(i)];
        }
    };
    for (const int width : {700, 1000, 1500}) {
        view->resize(width, 2000);
        check("tall, " + std::to_string(width));
        view->resize(width, 500);
        ASSERT_TRUE(list->verticalScrollBar()->isVisible());
        check("scrolling, " + std::to_string(width));
    }
    view->resize(600, 500);
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    check("scrolled sideways");
}

TEST_F(EventCatalogLiveRows, ALiveEventRepaintsOnlyTheRowsItBringsIntoView) {
    loadCopies(60);
    auto view = makeView({1200, 620});
    QWidget* area = view->list()->viewport();
    QScrollBar* bar = view->list()->verticalScrollBar();
    const int row = events::EventCatalogDelegate::rowHeight;
    ASSERT_GT(area->height(), 4 * row);
    // The thumbnails asked for have arrived: what is painted from here on is the rows' own doing.
    const auto thumbnailsIn = [&] {
        return waitUntil(
            [&] { return settle() && store.thumbnailsQueued() == 0 && store.thumbnailsRunning() == 0; });
    };
    ASSERT_TRUE(thumbnailsIn());
    // What a whole repaint of the viewport shows.
    const auto repainted = [&] {
        area->repaint();
        return shownRows(*view);
    };

    struct Case {
        const char* name;
        int scrolled;
        // Where the first row of the list is on screen once the event has come.
        int newTop;
    };
    for (const Case& c : {Case{"at the top", 0, 0}, Case{"scrolled away", 3 * row + 30, -(4 * row + 30)}}) {
        SCOPED_TRACE(c.name);
        bar->setValue(c.scrolled);
        ASSERT_TRUE(thumbnailsIn());
        const QImage before = shownRows(*view);
        orvane::testing::PaintCounter paints(area);
        const std::string id = std::string("evt_live_") + (c.scrolled ? "away" : "top");
        streamEvent(id, "Luz ao vivo");
        ASSERT_TRUE(settle());
        QCoreApplication::processEvents();
        ASSERT_EQ(view->list()->visualRect(view->proxy()->index(0, 0)).top(), c.newTop);
        ASSERT_EQ(events::EventListModel::event(view->proxy()->index(0, 0))->id, id);
        const QImage shown = shownRows(*view);
        if (c.scrolled == 0) {
            // The new row is painted, the rows under it are moved, not painted again.
            EXPECT_TRUE(paints.painted.contains(QRect(0, 0, area->width(), row)));
            EXPECT_TRUE((paints.painted & QRect(0, row, area->width(), area->height() - 2 * row)).isEmpty())
                << paints.painted.boundingRect().height() << " pixels high";
        } else {
            EXPECT_TRUE(paints.painted.isEmpty()) << paints.painted.boundingRect().height() << " pixels high";
            EXPECT_EQ(shown, before) << "nothing on screen moved";
        }
        // Either way the screen shows what a whole repaint shows.
        EXPECT_EQ(shown, repainted());
    }
    // Scrolling afterwards moves the rows on screen as ever.
    bar->setValue(bar->value() + 2 * row + 10);
    ASSERT_TRUE(thumbnailsIn());
    const QImage scrolled = shownRows(*view);
    EXPECT_EQ(scrolled, repainted());
}

TEST_F(EventCatalogLiveRows, ALiveEventLeavesTheScrollRangeTheTableItselfWouldGive) {
    const int row = events::EventCatalogDelegate::rowHeight;
    struct Case {
        const char* name;
        std::size_t loaded;
        int scrolled;
    };
    // A short list that the new rows make taller than the viewport (the bar appears), a long one
    // shown from its top, and a long one scrolled away.
    for (const Case& c :
         {Case{"short", 3, 0}, Case{"long", 40, 0}, Case{"long, scrolled", 40, 2 * row + 7}}) {
        SCOPED_TRACE(c.name);
        loadCopies(c.loaded);
        auto view = makeView({1200, 620});
        QAbstractItemView* list = view->list();
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(c.scrolled);
        ASSERT_TRUE(settle());
        for (int n = 0; n < 8; ++n) {
            streamEvent("evt_range_" + std::to_string(c.loaded) + "_" + std::to_string(n), "Luz ao vivo");
            ASSERT_TRUE(settle());
            QCoreApplication::processEvents();
            const int maximum = bar->maximum();
            const int page = bar->pageStep();
            const int value = bar->value();
            const bool shown = bar->isVisible();
            // The table's own layout, made now, changes nothing.
            list->doItemsLayout();
            ASSERT_TRUE(settle());
            EXPECT_EQ(bar->maximum(), maximum) << "after event " << n;
            EXPECT_EQ(bar->pageStep(), page);
            EXPECT_EQ(bar->value(), value);
            EXPECT_EQ(bar->isVisible(), shown);
        }
        EXPECT_EQ(bar->maximum(), std::max(0, int(c.loaded + 8) * row - list->viewport()->height()));
        EXPECT_TRUE(bar->isVisible());
    }
}
