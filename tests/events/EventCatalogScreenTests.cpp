// The "Eventos" screen over the stand-in engine: the filter's pause, the count line, the camera
// picker, the empty states, selection, the row menu and deletion, and thumbnails that load for the
// rows on screen only.

#include "EventCatalogFixture.h"
#include "connection/RemoteImageStore.h"
#include "events/CatalogFilterProxy.h"
#include "events/CatalogRowTexts.h"
#include "events/EventCatalogColumns.h"
#include "events/EventCatalogDelegate.h"
#include "events/EventCatalogView.h"
#include "events/EventListModel.h"
#include "events/EventParts.h"
#include "events/EventThumbnail.h"
#include "events/EventThumbnailLoader.h"
#include "records/Equality.h"
#include "records/Event.h"
#include "records/Source.h"
#include "support/ModelTester.h"
#include "widgets/PaintedText.h"
#include "widgets/RemoteImage.h"
#include "widgets/Typography.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;
using namespace orvane;
using orvane::testing::settle;
using orvane::testing::waitUntil;

namespace {

class EventCatalogScreen : public orvane::testing::EventCatalogFixture {
protected:
    std::unique_ptr<events::EventCatalogView> makeView() {
        auto view = std::make_unique<events::EventCatalogView>(events::catalogParts(model->view()), store);
        EXPECT_EQ(orvane::testing::checkModels(*view), 2) << "the list and its filter";
        view->resize(1200, 800);
        return view;
    }
    static QString text(const QWidget& root, const char* name) {
        auto* view = root.findChild<widgets::PaintedText*>(QString::fromLatin1(name));
        EXPECT_NE(view, nullptr) << name;
        return view ? view->text() : QString();
    }
    static QString emptyPage(const events::EventCatalogView& view) {
        auto* empty = view.findChild<QStackedWidget*>("emptyState");
        return empty && view.findChild<QStackedWidget*>("content")->currentIndex() == 1
                   ? empty->currentWidget()->objectName()
                   : QString();
    }
    // Until the filter the screen asks for is the one applied (after its pause).
    void applied(events::EventCatalogView& view) {
        ASSERT_TRUE(waitUntil(
            [&] { return !view.proxy()->pending() && view.proxy()->applied() == view.filterState(); }));
        ASSERT_TRUE(settle());
    }

    connection::RemoteImageStore store;
};

} // namespace

TEST_F(EventCatalogScreen, TypingReFiltersOnceAfterThePause) {
    auto view = makeView();
    view->show();
    const int all = view->proxy()->rowCount();
    ASSERT_GT(all, 3);
    QSignalSpy appliedSpy(view->proxy(), &events::CatalogFilterProxy::filterApplied);
    auto* search = view->findChild<QLineEdit*>("search");
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search, "QUINTAL");
    EXPECT_TRUE(view->proxy()->pending()) << "the keys alone re-filter nothing";
    EXPECT_EQ(view->proxy()->rowCount(), all);
    ASSERT_TRUE(waitUntil([&] { return appliedSpy.count() == 1; }));
    EXPECT_EQ(appliedSpy.count(), 1) << "seven keys, one filter run";
    const std::vector<std::string> shown = view->shownIDs();
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(static_cast<int>(shown.size()), all);
    for (const std::string& id : shown) {
        EXPECT_EQ(model->event(id)->sourceId, "src_quintal") << id;
    }
    // The count line follows on the screen's next refresh.
    const std::string counted = std::to_string(shown.size()) + " exibidos entre " +
                                std::to_string(model->catalog.events.peek().size()) + " carregados, " +
                                std::to_string(model->catalog.eventsTotal.peek()) + " no catálogo.";
    EXPECT_TRUE(waitUntil([&] { return view->countText().toStdString() == counted; }))
        << view->countText().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            return store.thumbnailCache().count() >= static_cast<int>(shown.size()) &&
                   store.thumbnailsRunning() == 0;
        },
        10s));
    ASSERT_TRUE(settle());
    saveShot(*view, "events-catalog-filtered");
}

TEST_F(EventCatalogScreen, CountsCameraPickerAndEmptyStates) {
    auto view = makeView();
    const auto loaded = model->catalog.events.peek().size();
    EXPECT_EQ(view->countText().toStdString(), std::to_string(loaded) + " carregados aqui, " +
                                                   std::to_string(model->catalog.eventsTotal.peek()) +
                                                   " no catálogo.");
    auto* cameras = view->findChild<QComboBox*>("cameraPicker");
    ASSERT_EQ(cameras->count(), static_cast<int>(model->station.sources.peek().size()) + 1);
    EXPECT_EQ(cameras->itemText(0), "Todas as câmeras");

    cameras->setCurrentIndex(cameras->findData(QStringLiteral("src_norte")));
    EXPECT_EQ(model->navigation.eventsSourceFilter.peek(), "src_norte");
    applied(*view);
    for (const std::string& id : view->shownIDs()) {
        EXPECT_EQ(model->event(id)->sourceId, "src_norte");
    }
    // A row read aloud says every column it shows, its camera and its duration too, and the tag its
    // thumbnail shows.
    {
        const QModelIndex first = view->proxy()->index(0, 0);
        const records::Event* event = events::EventListModel::event(first);
        ASSERT_NE(event, nullptr);
        const std::optional<std::string> keyframe = events::EventThumbnail::keyframeName(*event);
        ASSERT_TRUE(keyframe.has_value());
        const QString said = first.data(Qt::AccessibleDescriptionRole).toString();
        for (const std::string& column :
             {events::EventThumbnail::tagText(*keyframe),
              events::CatalogRowTexts::camera(*event, model->station.sources.peek()),
              model->durationText(*event), events::CatalogRowTexts::review(*event).text}) {
            EXPECT_TRUE(said.contains(QString::fromStdString(column)))
                << said.toStdString() << " lacks " << column;
        }
    }
    EXPECT_TRUE(view->countText().contains("exibidos entre"));
    cameras->setCurrentIndex(0);
    EXPECT_EQ(model->navigation.eventsSourceFilter.peek(), std::nullopt);
    applied(*view);
    EXPECT_EQ(view->proxy()->rowCount(), static_cast<int>(loaded));

    // A filter for a camera that is no longer listed still hides events, and the picker says so.
    model->navigation.eventsSourceFilter.set("src_removida");
    applied(*view);
    EXPECT_TRUE(view->shownIDs().empty());
    EXPECT_EQ(cameras->currentText(), "src_removida");
    EXPECT_EQ(cameras->currentData().toString(), "src_removida");
    cameras->setCurrentIndex(0);
    EXPECT_EQ(model->navigation.eventsSourceFilter.peek(), std::nullopt);
    applied(*view);
    EXPECT_EQ(cameras->count(), static_cast<int>(model->station.sources.peek().size()) + 1);
    EXPECT_EQ(view->proxy()->rowCount(), static_cast<int>(loaded));

    // Nothing passes: the hint while loaded, the spinner while a reload runs.
    view->findChild<QLineEdit*>("search")->setText("nenhum evento tem este nome");
    applied(*view);
    EXPECT_EQ(emptyPage(*view), "noEventsState");
    model->catalog.eventsLoad.set(app::CatalogLoad::loading());
    ASSERT_TRUE(settle());
    EXPECT_EQ(emptyPage(*view), "loadingState");

    // A failed first page with nothing loaded: its message and a retry of 300 events.
    model->catalog.events.set({});
    model->catalog.eventChanges.tell({app::EventListChange::Kind::replacedAll, {}});
    model->catalog.eventsLoad.set(app::CatalogLoad::failed("O motor recusou."));
    view->findChild<QLineEdit*>("search")->clear();
    applied(*view);
    EXPECT_EQ(emptyPage(*view), "failedState");
    EXPECT_EQ(text(*view, "failedText"), "O motor recusou.");
    auto* banner = view->findChild<QWidget*>("failedBanner");
    EXPECT_FALSE(banner->isVisibleTo(view.get()));

    // A live event after the refusal is listed, and the refusal is still said above it.
    records::Event live;
    live.id = "evt_ao_vivo";
    model->upsert(live);
    ASSERT_TRUE(settle());
    EXPECT_EQ(view->shownIDs(), std::vector<std::string>{"evt_ao_vivo"});
    EXPECT_EQ(view->findChild<QStackedWidget*>("content")->currentIndex(), 0);
    EXPECT_TRUE(banner->isVisibleTo(view.get()));
    EXPECT_EQ(text(*view, "failedBannerText"), "O motor recusou.");
    QTest::mouseClick(view->findChild<QPushButton*>("retryButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model->catalog.eventsLoad.peek() == app::CatalogLoad::loaded(); }));
    const std::vector<QString> gets = paths("GET");
    EXPECT_TRUE(std::ranges::any_of(
        gets, [](const QString& p) { return p.startsWith("/api/v1/events") && p.contains("limit=300"); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(view->findChild<QStackedWidget*>("content")->currentIndex(), 0);
    EXPECT_FALSE(banner->isVisibleTo(view.get()));
}

TEST_F(EventCatalogScreen, HeaderButtonsFollowPagingAndTheLink) {
    load(5);
    auto view = makeView();
    // Lower than five rows, so the list has no room to ask for more by itself.
    view->resize(1200, 400);
    view->show();
    ASSERT_TRUE(settle());
    ASSERT_EQ(model->catalog.eventsNextOffset.peek(), 5);
    auto* more = view->findChild<QPushButton*>("moreButton");
    auto* history = view->findChild<QPushButton*>("historyButton");
    EXPECT_TRUE(more->isVisibleTo(view.get()));
    EXPECT_EQ(more->text(), "Carregar mais");
    EXPECT_TRUE(history->isEnabled());
    model->catalog.eventsLoadingMore.set(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(more->text(), "Carregando…");
    EXPECT_FALSE(more->isEnabled());
    model->catalog.eventsLoadingMore.set(false);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(more->isEnabled());
    QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_TRUE(model->catalog.eventsLoadingMore.peek()) << "the button asks the model for the next page";
    ASSERT_TRUE(waitUntil([&] { return !model->catalog.eventsLoadingMore.peek(); }));
    EXPECT_GT(model->catalog.eventsNextOffset.peek(), 5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(more->isVisibleTo(view.get()),
              model->catalog.eventsNextOffset.peek() < model->catalog.eventsTotal.peek());
    EXPECT_EQ(view->proxy()->rowCount(), static_cast<int>(model->catalog.events.peek().size()));
    model->catalog.eventsNextOffset.set(model->catalog.eventsTotal.peek());
    ASSERT_TRUE(settle());
    EXPECT_FALSE(more->isVisibleTo(view.get()));
    // The history sheet: open while shown, each time anew.
    QTest::mouseClick(history, Qt::LeftButton);
    EXPECT_TRUE(view->showHistory());
    auto* sheet = view->window()->findChild<QDialog*>("historySheet");
    ASSERT_NE(sheet, nullptr);
    sheet->reject();
    EXPECT_FALSE(view->showHistory());
    for (const app::Connection& link : {app::Connection::unknown(), app::Connection::connecting(),
                                        app::Connection::disconnected("sem rota")}) {
        model->link.connection.set(link);
        ASSERT_TRUE(settle());
        EXPECT_FALSE(history->isEnabled());
    }
}

TEST_F(EventCatalogScreen, OnlyTheOperatorsChoiceChangesTheSelection) {
    auto view = makeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QAbstractItemView* list = view->list();
    const auto centre = [&](int row) { return list->visualRect(view->proxy()->index(row, 0)).center(); };
    const auto chosenRows = [&] {
        std::vector<int> rows;
        for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) {
            rows.push_back(index.row());
        }
        return rows;
    };
    const auto id = [&](int row) { return model->catalog.events.peek()[static_cast<std::size_t>(row)].id; };
    const std::string second = id(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(1));
    ASSERT_EQ(model->navigation.selection.peek(), app::Selection::event(second));

    // A search that hides the chosen row chooses no other; the model keeps its selection.
    view->findChild<QLineEdit*>("search")->setText(
        QString::fromStdString(events::CatalogRowTexts::title(model->catalog.events.peek()[0])));
    applied(*view);
    ASSERT_GE(view->proxy()->rowCount(), 1);
    ASSERT_EQ(std::ranges::count(view->shownIDs(), second), 0);
    EXPECT_EQ(model->navigation.selection.peek(), app::Selection::event(second));
    EXPECT_TRUE(chosenRows().empty());
    view->findChild<QLineEdit*>("search")->clear();
    applied(*view);
    EXPECT_EQ(chosenRows(), std::vector<int>{1});

    // A secondary click only asks for the row's menu: nothing is chosen, nothing opens. While the
    // menu is open its row is the marked one, and a refresh meanwhile keeps it so; once it closes
    // the chosen row is marked again.
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, centre(2));
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, centre(2));
    QTest::mouseDClick(list->viewport(), Qt::RightButton, {}, centre(2));
    QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, centre(2),
                                list->viewport()->mapToGlobal(centre(2)));
    QApplication::sendEvent(list->viewport(), &menuAsked);
    auto* menu = view->findChild<QMenu*>("rowMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(chosenRows(), std::vector<int>{2});
    model->navigation.selection.set(app::Selection::none());
    model->navigation.selection.set(app::Selection::event(second));
    QCoreApplication::processEvents();
    EXPECT_EQ(chosenRows(), std::vector<int>{2});
    menu->close();
    EXPECT_EQ(model->navigation.selection.peek(), app::Selection::event(second));
    EXPECT_EQ(chosenRows(), std::vector<int>{1});
    EXPECT_EQ(model->navigation.reviewEventID.peek(), std::nullopt);

    // The arrow keys choose, from the row chosen.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(model->navigation.selection.peek(), app::Selection::event(id(2)));
    // Home and End choose the first and the last row (in a table of one column they went nowhere).
    const int last = view->proxy()->rowCount() - 1;
    ASSERT_GT(last, 2);
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(model->navigation.selection.peek(), app::Selection::event(id(last)));
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(model->navigation.selection.peek(), app::Selection::event(id(0)));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(model->navigation.selection.peek(), app::Selection::event(id(2)));

    // A Ctrl+click that clears the table's choice clears the model's, like a click on empty space.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(2));
    EXPECT_TRUE(chosenRows().empty());
    EXPECT_EQ(model->navigation.selection.peek(), app::Selection::none());
    EXPECT_TRUE(model->navigation.inspectorPinnedToRecent.peek());

    // Deleting the chosen event leaves nothing chosen, not its neighbour; deleting another one
    // keeps the choice where it was.
    const std::string fourth = id(3);
    const std::string sixth = id(5);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(3));
    ASSERT_EQ(model->navigation.selection.peek(), app::Selection::event(fourth));
    model->deleteEvent(sixth);
    ASSERT_TRUE(waitUntil([&] { return !model->event(sixth); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(model->navigation.selection.peek(), app::Selection::event(fourth));
    EXPECT_EQ(chosenRows(), std::vector<int>{3});
    model->deleteEvent(fourth);
    ASSERT_TRUE(waitUntil([&] { return !model->event(fourth); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(model->navigation.selection.peek(), app::Selection::none());
    EXPECT_TRUE(chosenRows().empty());
}

TEST_F(EventCatalogScreen, PagesLoadOnlyWhenAskedFor) {
    load(5);
    clearRequests();
    const auto pageAsks = [&] {
        return std::ranges::count_if(paths("GET"),
                                     [](const QString& p) { return p.startsWith("/api/v1/events?"); });
    };
    auto view = makeView();
    // Room for more rows than are loaded, then a list that scrolls to its end, then a search that
    // empties it: none of them loads a page.
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(settle());
    EXPECT_EQ(pageAsks(), 0);
    EXPECT_FALSE(model->catalog.eventsLoadingMore.peek()) << "no page on its way either";
    view->resize(1200, 330);
    ASSERT_TRUE(settle());
    QScrollBar* bar = view->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(settle());
    EXPECT_EQ(pageAsks(), 0);
    EXPECT_FALSE(model->catalog.eventsLoadingMore.peek()) << "no page on its way either";
    view->findChild<QLineEdit*>("search")->setText("nenhum evento tem este nome");
    applied(*view);
    ASSERT_TRUE(settle());
    EXPECT_EQ(pageAsks(), 0);
    EXPECT_FALSE(model->catalog.eventsLoadingMore.peek()) << "no page on its way either";
    EXPECT_EQ(model->catalog.events.peek().size(), 5u);
    ASSERT_GT(model->catalog.eventsTotal.peek(), 5);
    // "Carregar mais" does.
    QTest::mouseClick(view->findChild<QPushButton*>("moreButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return !model->catalog.eventsLoadingMore.peek() && model->catalog.events.peek().size() > 5; }));
    EXPECT_EQ(pageAsks(), 1);
}

TEST_F(EventCatalogScreen, ANarrowWindowScrollsTheTableSideways) {
    auto view = makeView();
    view->resize(560, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(settle());
    QAbstractItemView* list = view->list();
    ASSERT_LT(list->viewport()->width(), events::EventCatalogColumns::minimumWidth());
    // The rows keep the columns' minimum widths and the table scrolls to their right end.
    const QRect row = list->visualRect(view->proxy()->index(0, 0));
    EXPECT_GE(row.width(), events::EventCatalogColumns::minimumWidth());
    QScrollBar* sideways = list->horizontalScrollBar();
    EXPECT_TRUE(sideways->isVisible());
    sideways->setValue(sideways->maximum());
    EXPECT_LE(list->visualRect(view->proxy()->index(0, 0)).right(), list->viewport()->width());
    saveShot(*view, "events-catalog-narrow");
}

TEST_F(EventCatalogScreen, SelectionReviewMenuAndDeletion) {
    auto view = makeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QAbstractItemView* list = view->list();
    const std::string second = model->catalog.events.peek()[1].id;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(view->proxy()->index(1, 0)).center());
    EXPECT_EQ(model->navigation.selection.peek(), app::Selection::event(second));
    EXPECT_FALSE(model->navigation.inspectorPinnedToRecent.peek());

    // A selection made elsewhere shows in the table; a live track shows no row.
    const std::string third = model->catalog.events.peek()[2].id;
    model->navigation.selection.set(app::Selection::event(third));
    ASSERT_TRUE(settle());
    ASSERT_EQ(list->selectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(list->selectionModel()->selectedIndexes().front().row(), 2);
    model->navigation.selection.set(app::Selection::track("trk_live"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());

    // A click on empty space clears the selection and follows the newest event again.
    model->select(app::Selection::event(second));
    view->findChild<QLineEdit*>("search")->setText(
        QString::fromStdString(events::CatalogRowTexts::title(*model->event(second))));
    applied(*view);
    ASSERT_GE(view->proxy()->rowCount(), 1);
    ASSERT_LT(view->proxy()->rowCount() * 84, list->viewport()->height() - 10) << "room below the rows";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, list->viewport()->height() - 5));
    EXPECT_EQ(model->navigation.selection.peek(), app::Selection::none());
    EXPECT_TRUE(model->navigation.inspectorPinnedToRecent.peek());

    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualRect(view->proxy()->index(0, 0)).center());
    EXPECT_EQ(model->navigation.reviewEventID.peek(), second);
    model->closeReview();
    // From the keyboard: Enter on the current row opens its review too.
    list->setCurrentIndex(view->proxy()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(model->navigation.reviewEventID.peek(), second) << "Enter opens the row's review";
    model->closeReview();

    // The menu: reading stays enabled on a read-only processor, the writes do not.
    const auto entries = [&](const std::string& id) {
        std::unique_ptr<QMenu> menu(view->rowMenu(id, nullptr));
        std::vector<std::pair<QString, bool>> out;
        for (QAction* action : menu->actions()) {
            out.emplace_back(action->isSeparator() ? QStringLiteral("—") : action->text(),
                             action->isEnabled());
        }
        return out;
    };
    using Entries = std::vector<std::pair<QString, bool>>;
    EXPECT_EQ(
        entries(second),
        (Entries{
            {"Ver evento", true}, {"Consultar contexto", true}, {"—", true}, {"Excluir evento…", true}}));
    records::ProcessorIdentity identity;
    identity.access = records::ProcessorAccess{};
    identity.access->readOnly = true;
    model->link.processor.set(identity);
    EXPECT_EQ(
        entries(second),
        (Entries{
            {"Ver evento", true}, {"Consultar contexto", false}, {"—", true}, {"Excluir evento…", false}}));
    model->link.processor.set(std::nullopt);

    // The question itself stands over the catalogue's window, which gets the focus back when it
    // closes; cancelled, it sends nothing.
    QWidget* askedOver = nullptr;
    QString askedText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        askedOver = box->parentWidget();
        askedText = box->informativeText();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == "Cancelar") {
                button->click();
            }
        }
    });
    view->confirmDelete(second);
    EXPECT_EQ(askedOver, view->window());
    EXPECT_EQ(askedText, "O registro, o vídeo e os quadros-chave serão removidos do catálogo.");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(paths("DELETE").empty());

    // Deleting asks first; cancelling sends nothing, confirming deletes the id clicked, even one no
    // longer loaded.
    std::vector<std::pair<QString, QString>> asked;
    bool answer = false;
    view->setConfirmDelete([&](const QString& message, const QString& informative) {
        asked.emplace_back(message, informative);
        return answer;
    });
    const std::string name = model->event(second)->label.value_or(second);
    view->confirmDelete(second);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first.toStdString(), "Excluir " + (name.empty() ? second : name) + "?");
    EXPECT_EQ(asked[0].second, "O registro, o vídeo e os quadros-chave serão removidos do catálogo.");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(paths("DELETE").empty());
    EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << "nor a deletion on its way";
    EXPECT_TRUE(model->event(second).has_value());

    answer = true;
    view->confirmDelete("evt_not_loaded");
    EXPECT_EQ(asked.back().first, "Excluir evt_not_loaded?");
    ASSERT_TRUE(waitUntil([&] { return !paths("DELETE").empty(); }));
    EXPECT_EQ(paths("DELETE").front(), "/api/v1/events/evt_not_loaded");
    // The oldest event, which the running engine no longer changes: one of its newest could be
    // told again on the stream while its deletion is on its way.
    const std::string oldest = model->catalog.events.peek().back().id;
    view->confirmDelete(oldest);
    ASSERT_TRUE(waitUntil([&] { return !model->event(oldest).has_value(); }));
}

TEST_F(EventCatalogScreen, RowsAreLaidOutOnceAndAgainWhenWhatTheyShowChanges) {
    auto view = makeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    events::EventCatalogDelegate* rows = view->delegate();
    const auto paint = [&] {
        QCoreApplication::processEvents();
        view->list()->viewport()->repaint();
    };
    paint();
    const std::size_t first = rows->layouts();
    ASSERT_GT(first, 3u);
    paint();
    paint();
    EXPECT_EQ(rows->layouts(), first) << "painting again lays nothing out";

    // A changed event: its row alone is laid out again, with what changed.
    records::Event changed = model->catalog.events.peek()[1];
    changed.label = "Novo rótulo";
    model->upsert(changed);
    paint();
    EXPECT_EQ(rows->layouts(), first + 1);
    EXPECT_EQ(rows->laidOutTexts(changed.id).value(0), "Novo rótulo");

    // Another width: every row on screen again, a long title cut to the width it has now.
    const QString label = "Novo rótulo bem mais longo do que uma coluna estreita mostra inteiro";
    records::Event longer = changed;
    longer.label = label.toStdString();
    model->upsert(longer);
    view->resize(1800, view->height());
    paint();
    EXPECT_EQ(rows->laidOutTexts(changed.id).value(0), label);
    const std::size_t beforeResize = rows->layouts();
    view->resize(900, view->height());
    paint();
    EXPECT_GT(rows->layouts(), beforeResize + 3);
    const QString narrow = rows->laidOutTexts(changed.id).value(0);
    EXPECT_TRUE(narrow.endsWith(u'…') && narrow.size() < label.size()) << narrow.toStdString();
    view->resize(1200, view->height());

    // New camera names: every row on screen again.
    const records::Event& top = model->catalog.events.peek()[0];
    ASSERT_TRUE(top.sourceId);
    std::vector<records::Source> sources = model->station.sources.peek();
    const auto renamed =
        std::ranges::find_if(sources, [&](const auto& source) { return source.id == *top.sourceId; });
    ASSERT_NE(renamed, sources.end());
    renamed->label = "Câmera renomeada";
    const std::size_t beforeRename = rows->layouts();
    model->station.sources.set(sources);
    paint();
    EXPECT_GT(rows->layouts(), beforeRename + 3);
    EXPECT_TRUE(rows->laidOutTexts(top.id).contains("Câmera renomeada"));

    // A running event's duration follows its live track, without laying the row out again.
    records::Event running = model->catalog.events.peek()[0];
    running.state = "active";
    running.durationS.reset();
    running.start = records::TimeRef{};
    running.start->mediaPtsS = 10.0;
    running.primaryTrackId = "trk_running";
    model->upsert(running);
    paint();
    const std::size_t beforeTrack = rows->layouts();
    for (const double last : {12.5, 15.0}) {
        records::Track live;
        live.id = "trk_running";
        live.lastTime = records::TimeRef{};
        live.lastTime->mediaPtsS = last;
        model->picture.liveTracks.set({live});
        paint();
        const QString duration = QString::fromStdString(model->durationText(*model->event(running.id)));
        EXPECT_TRUE(rows->laidOutTexts(running.id).contains(duration)) << duration.toStdString();
    }
    EXPECT_EQ(rows->layouts(), beforeTrack);
}

TEST_F(EventCatalogScreen, ThumbnailsLoadForTheRowsOnScreenOnly) {
    auto view = makeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QAbstractItemView* list = view->list();
    ASSERT_GT(view->proxy()->rowCount(), 30);
    const auto keyframeGets = [&] {
        std::vector<QString> out;
        for (const QString& path : paths("GET")) {
            if (path.contains("/keyframes/")) {
                out.push_back(path);
            }
        }
        return out;
    };
    const auto requested = [&](int row) {
        const records::Event* event = events::EventListModel::event(view->proxy()->index(row, 0));
        const QString prefix =
            QStringLiteral("/api/v1/events/") + QString::fromStdString(event->id) + "/keyframes/";
        return std::ranges::any_of(keyframeGets(), [&](const QString& p) { return p.startsWith(prefix); });
    };
    const int visible = list->viewport()->height() / 84 + 1;
    ASSERT_TRUE(waitUntil([&] { return store.thumbnailCache().count() >= visible; }, 30s));
    ASSERT_TRUE(
        waitUntil([&] { return store.thumbnailsRunning() == 0 && store.thumbnailsQueued() == 0; }, 30s));
    // The first loads are the top rows.
    const std::vector<QString> first = keyframeGets();
    ASSERT_GE(first.size(), 4u);
    for (int row = 0; row < 4; ++row) {
        EXPECT_TRUE(requested(row)) << row;
    }
    const int far = view->proxy()->rowCount() / 2;
    EXPECT_FALSE(requested(far)) << "a row never on screen is not loaded";

    // Jumping to the end loads the rows there and never the ones passed over.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    const int last = view->proxy()->rowCount() - 1;
    ASSERT_TRUE(waitUntil([&] { return requested(last); }, 30s));
    ASSERT_TRUE(
        waitUntil([&] { return store.thumbnailsRunning() == 0 && store.thumbnailsQueued() == 0; }, 30s));
    EXPECT_FALSE(requested(far));
    // The decoded pictures have the size of the row's thumbnail, not of the keyframe.
    const records::Event* event = events::EventListModel::event(view->proxy()->index(last, 0));
    ASSERT_NE(event, nullptr);
    ASSERT_TRUE(settle());
    saveShot(*view, "events-catalog-end");
}

TEST_F(EventCatalogScreen, ARowsThumbnailThatFailedLoadsAgainWhenTheEngineReturns) {
    auto view = makeView();
    const records::Event* top = events::EventListModel::event(view->proxy()->index(0, 0));
    ASSERT_NE(top, nullptr);
    const std::optional<std::string> name = events::EventThumbnail::keyframeName(*top);
    ASSERT_TRUE(name);
    const QString path = QString::fromStdString("/api/v1/events/" + top->id + "/keyframes/" + *name + ".jpg");
    // The engine is away for that one picture.
    engine_->request("POST", "/_test/fail",
                     QJsonDocument(QJsonObject{{"path", path}, {"status", 503}, {"times", 1}}).toJson());
    const auto gets = [&] { return std::ranges::count(paths("GET"), path); };
    const auto idle = [&] { return store.thumbnailsRunning() == 0 && store.thumbnailsQueued() == 0; };
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(waitUntil([&] { return gets() == 1 && idle(); }, 30s));
    view->list()->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(gets(), 1) << "a failure is not asked for again at each paint";

    model->link.engineReturns.set(model->link.engineReturns.peek() + 1);
    ASSERT_TRUE(waitUntil([&] { return gets() == 2 && idle(); }, 30s));
    view->list()->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(gets(), 2) << "loaded this time, and kept";
}

TEST_F(EventCatalogScreen, DestroyedWhileThumbnailsLoad) {
    const records::Event& top = model->catalog.events.peek().front();
    const std::optional<std::string> name = events::EventThumbnail::keyframeName(top);
    ASSERT_TRUE(name);
    const std::string path = "/api/v1/events/" + top.id + "/keyframes/" + *name + ".jpg";
    // The top row's picture is held until released.
    engine_->request("POST", "/_test/stall",
                     QByteArray::fromStdString(R"({"path":")" + path + R"(","seconds":20})"));
    {
        auto view = makeView();
        view->show();
        ASSERT_TRUE(waitUntil([&] { return store.thumbnailsRunning() > 0; }, 30s));
        ASSERT_TRUE(
            waitUntil([&] { return store.thumbnailsRunning() == 1 && store.thumbnailsQueued() == 0; }, 30s))
            << "only the held one left";
    }
    engine_->request("POST", "/_test/release", "{}");
    // The loads end with nobody to tell; the store stays usable.
    ASSERT_TRUE(waitUntil([&] { return store.thumbnailsRunning() == 0; }, 30s));
    EXPECT_EQ(store.thumbnailsQueued(), 0);
}

TEST_F(EventCatalogScreen, ThumbnailViewShowsTheChosenKeyframeOrThePlaceholder) {
    events::EventThumbnailView thumbnail(events::thumbnailParts(model->view()), store);
    thumbnail.resize(132, 74);
    EXPECT_EQ(thumbnail.heightForWidth(320), 180) << "16:9 of the width given";
    records::Event event = model->catalog.events.peek().front();
    event.keyframes = std::vector<records::Keyframe>{};
    records::Keyframe after;
    after.name = "after";
    records::Keyframe before;
    before.name = "before";
    event.keyframes->push_back(after);
    event.keyframes->push_back(before);
    event.clip = records::ClipInfo{};
    event.clip->state = "preparing";
    thumbnail.setEvent(event);
    thumbnail.show();
    EXPECT_EQ(thumbnail.keyframe(), "before");
    EXPECT_EQ(thumbnail.path().toStdString(), "/events/" + event.id + "/keyframes/before.jpg");
    EXPECT_EQ(thumbnail.reloadKey(), "preparing");
    EXPECT_EQ(thumbnail.accessibleName(), "Quadro-chave do evento");
    // The picture comes through the store, decoded for about the size shown.
    ASSERT_TRUE(waitUntil([&] { return thumbnail.look() == events::EventThumbnail::Look::image; }, 20s));
    EXPECT_EQ(store.thumbnailCache().count(), 1);
    // The clip's new state fetches the picture again.
    event.clip->state = "saved";
    thumbnail.setEvent(event);
    EXPECT_EQ(thumbnail.reloadKey(), "saved");
    EXPECT_EQ(thumbnail.look(), events::EventThumbnail::Look::loading);
    ASSERT_TRUE(waitUntil([&] { return thumbnail.look() == events::EventThumbnail::Look::image; }, 20s));
    // A keyframe the engine does not have shows the failure look, and is not asked for again.
    event.id = "evt_sem_imagem";
    thumbnail.setEvent(event);
    ASSERT_TRUE(waitUntil([&] { return thumbnail.look() == events::EventThumbnail::Look::failed; }, 20s));
    const auto asked = [&] {
        return std::ranges::count_if(paths("GET"),
                                     [](const QString& p) { return p.contains("evt_sem_imagem"); });
    };
    const auto askedOnce = asked();
    thumbnail.update();
    ASSERT_TRUE(settle());
    EXPECT_EQ(store.thumbnailsRunning(), 0) << "nothing asked again, nor on its way";
    EXPECT_EQ(asked(), askedOnce);

    // The engine came back (it may have been away when the load failed): the picture is asked for
    // again, once.
    model->link.engineReturns.set(model->link.engineReturns.peek() + 1);
    ASSERT_TRUE(waitUntil([&] { return asked() > askedOnce; }, 20s));
    ASSERT_TRUE(waitUntil([&] { return thumbnail.look() == events::EventThumbnail::Look::failed; }, 20s));

    event.keyframes = std::vector<records::Keyframe>{};
    thumbnail.setEvent(event);
    EXPECT_EQ(thumbnail.keyframe(), std::nullopt);
    EXPECT_EQ(thumbnail.path(), QString());
    EXPECT_EQ(thumbnail.accessibleName(), "Evento sem quadro-chave");
}

TEST_F(EventCatalogScreen, TheCurrentRowShowsTheKeyboardFocusAlsoWithNoRowChosen) {
    auto view = makeView();
    view->show();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QAbstractItemView* list = view->list();
    ASSERT_GE(view->proxy()->rowCount(), 3);
    // The second row current, none chosen (as after its neighbour was deleted).
    list->setFocus(Qt::TabFocusReason);
    list->selectionModel()->setCurrentIndex(view->proxy()->index(1, 0), QItemSelectionModel::NoUpdate);
    list->selectionModel()->clearSelection();
    ASSERT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
    // How much of the row's left edge, at mid height, is the focus mark's light ring.
    const auto ringAt = [&](int row) {
        const QRect rect = list->visualRect(view->proxy()->index(row, 0));
        const QImage shot = list->viewport()->grab(rect).toImage();
        int light = 0;
        for (int y = shot.height() / 3; y < 2 * shot.height() / 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                light += pixel.red() > 200 && pixel.green() > 200 && pixel.blue() > 200;
            }
        }
        return light;
    };
    EXPECT_GT(ringAt(1), 0) << "the current row";
    EXPECT_EQ(ringAt(0), 0) << "another row";
    view->findChild<QLineEdit*>("search")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(ringAt(1), 0) << "the table without the focus";
}
