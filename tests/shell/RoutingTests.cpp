// The main window's routing: which screen and inspector fill the window for the model's section and
// review, when they are built anew, and the window's subtitle.

#include "ShellFixture.h"
#include "records/Equality.h"
#include "records/ProcessorIdentity.h"
#include "shell/AppHeaderBar.h"
#include "shell/BlockingBannerOverlay.h"
#include "shell/ContentRouter.h"
#include "shell/MainWindow.h"
#include "shell/NoticeToastLayer.h"
#include "shell/ScreenFit.h"
#include "shell/ScreenRegistry.h"
#include "shell/WindowPlace.h"
#include "support/AccessibilityEvents.h"
#include "widgets/EmptyHint.h"
#include "widgets/FocusHandoff.h"
#include "widgets/ReadingOrder.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

using namespace orvane;
using app::Section;
using orvane::shell::fixtures::ShellFixture;
using shell::InspectorKind;
using shell::MainWindow;
using shell::Route;
using shell::ScreenContext;

namespace {

// A screen that says what it is and for which event.
QWidget* labelled(const QString& name, const ScreenContext& context) {
    auto* label = new QLabel(
        name + (context.eventID.empty() ? QString() : ":" + QString::fromStdString(context.eventID)),
        context.parent);
    label->setObjectName(name);
    return label;
}

class RoutingTest : public ShellFixture {
protected:
    RoutingTest() {
        const std::pair<Route, const char*> centres[] = {{Route::review, "ReviewView"},
                                                         {Route::observe, "ObserveView"},
                                                         {Route::events, "EventsView"},
                                                         {Route::station, "StationView"}};
        for (const auto& [route, name] : centres) {
            registry.setCentre(route, [this, name = QString(name)](const ScreenContext& c) {
                ++built[name.toStdString()];
                return labelled(name, c);
            });
        }
        const std::pair<InspectorKind, const char*> inspectors[] = {
            {InspectorKind::review, "ReviewInspector"},
            {InspectorKind::event, "EventInspector"},
            {InspectorKind::station, "StationInspector"}};
        for (const auto& [kind, name] : inspectors) {
            registry.setInspector(kind, [this, name = QString(name)](const ScreenContext& c) {
                ++built[name.toStdString()];
                return labelled(name, c);
            });
        }
    }

    MainWindow& window() {
        if (!main) {
            main = std::make_unique<MainWindow>(model->view(), registry, windows);
            main->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(main.get()));
            settle();
        }
        return *main;
    }
    QString centre() { return window().content()->screen()->objectName(); }
    QString inspector() {
        return window().inspector() ? window().inspector()->screen()->objectName() : QString();
    }
    records::Event loadedEvent(const std::string& id, std::optional<std::string> label) {
        records::Event event;
        event.id = id;
        event.label = std::move(label);
        return event;
    }

    shell::ScreenRegistry registry;
    shell::WindowPlace windows{model->view()};
    std::map<std::string, int> built;
    std::unique_ptr<MainWindow> main;
};

} // namespace

TEST_F(RoutingTest, TheWindowStacksHeaderContentAndInspector) {
    MainWindow& w = window();
    EXPECT_TRUE(w.objectName().startsWith("main"));
    EXPECT_EQ(w.minimumSize(), QSize(1100, 700));
    EXPECT_EQ(w.size(), QSize(1440, 900));
    EXPECT_EQ(w.header()->height(), shell::AppHeaderBar::barHeight);
    EXPECT_EQ(w.inspectorColumn()->width(), shell::InspectorRouter::columnWidth);

    // The banners and the toasts cover exactly the content, the toasts above.
    auto* banners = w.findChild<shell::BlockingBannerOverlay*>();
    auto* toasts = w.findChild<shell::NoticeToastLayer*>();
    ASSERT_TRUE(banners && toasts);
    QWidget* area = w.content()->parentWidget();
    EXPECT_EQ(banners->parentWidget(), area);
    EXPECT_EQ(toasts->parentWidget(), area);
    const QObjectList children = area->children();
    EXPECT_LT(children.indexOf(banners), children.indexOf(toasts));
    EXPECT_EQ(banners->geometry(), area->rect());
    EXPECT_EQ(toasts->geometry(), area->rect());
    EXPECT_EQ(w.content()->geometry().width(), area->width());
}

// On a screen too small for the minimum (1440 x 900 at a scale of 1.5 is 960 x 600 points), the
// window and its minimum stay inside what the screen holds with the frame; elsewhere the minimum
// and the first size hold.
TEST_F(RoutingTest, TheWindowFitsTheScreenItOpensOn) {
    const QMargins frame(1, 24, 1, 1);
    struct Case {
        const char* name;
        QRect available;
        QSize minimum;
        QSize size;
    };
    const Case cases[] = {
        {"large screen", QRect(0, 0, 1920, 1160), QSize(1100, 700), QSize(1440, 900)},
        {"1440 x 900 with a panel", QRect(0, 0, 1440, 876), QSize(1100, 700), QSize(1438, 851)},
        {"scaled by 1.5", QRect(0, 0, 960, 600), QSize(958, 575), QSize(958, 575)},
        {"second screen", QRect(1920, 0, 1024, 768), QSize(1022, 700), QSize(1022, 743)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow w(model->view(), registry, windows);
        w.fitTo(c.available, frame);
        EXPECT_EQ(w.minimumSize(), c.minimum);
        EXPECT_EQ(w.size(), c.size);
        EXPECT_TRUE(c.available.contains(QRect(c.available.topLeft(), w.size().grownBy(frame))));
    }

    // A window that would reach past the screen's edge is moved back inside it.
    EXPECT_EQ(shell::ScreenFit::keptInside(QPoint(900, 500), QSize(958, 575), QRect(0, 0, 960, 600), frame),
              QPoint(0, 0));
    EXPECT_EQ(
        shell::ScreenFit::keptInside(QPoint(2000, 40), QSize(800, 600), QRect(1920, 0, 1024, 768), frame),
        QPoint(2000, 40));
    EXPECT_EQ(
        shell::ScreenFit::keptInside(QPoint(2400, 300), QSize(800, 600), QRect(1920, 0, 1024, 768), frame),
        QPoint(2142, 143));
}

TEST_F(RoutingTest, AReviewTakesCentreAndInspectorWhateverTheSection) {
    model->navigation.section = Section::station;
    model->catalog.events =
        std::vector<records::Event>{loadedEvent("evt-1", "Bólido a leste"), loadedEvent("evt-2", "")};
    window();
    EXPECT_EQ(centre(), "StationView");
    EXPECT_EQ(inspector(), "StationInspector");

    model->navigation.reviewEventID = std::optional<std::string>("evt-1");
    settle();
    EXPECT_EQ(centre(), "ReviewView");
    EXPECT_EQ(qobject_cast<QLabel*>(window().content()->screen())->text(), "ReviewView:evt-1");
    EXPECT_EQ(inspector(), "ReviewInspector");
    const std::string local = model->selectedProfile().name;
    EXPECT_EQ(window().windowTitle().toStdString(), local + " · Revisar Bólido a leste");

    // Another event is another review: both places are built anew.
    model->navigation.reviewEventID = std::optional<std::string>("evt-2");
    settle();
    EXPECT_EQ(built["ReviewView"], 2);
    EXPECT_EQ(built["ReviewInspector"], 2);
    EXPECT_EQ(window().windowTitle().toStdString(), local + " · Revisar evt-2") << "an empty label";
    model->navigation.reviewEventID = std::optional<std::string>("evt-unloaded");
    settle();
    EXPECT_EQ(window().windowTitle().toStdString(), local + " · Revisar evt-unloaded");

    // Choosing a section ends the review.
    model->select(Section::events);
    settle();
    EXPECT_EQ(centre(), "EventsView");
    EXPECT_EQ(inspector(), "EventInspector");
    EXPECT_EQ(window().windowTitle().toStdString(), local + " · Eventos");
}

TEST_F(RoutingTest, EachRouteIsBuiltAnewWhenItBecomesCurrent) {
    window();
    EXPECT_EQ(centre(), "ObserveView");
    EXPECT_EQ(inspector(), "EventInspector");
    QWidget* firstInspector = window().inspector()->screen();

    // Observe and events share their inspector.
    model->select(Section::events);
    settle();
    EXPECT_EQ(centre(), "EventsView");
    EXPECT_EQ(window().inspector()->screen(), firstInspector);
    EXPECT_EQ(built["EventInspector"], 1);

    // A route without a screen shows a hint that names its section.
    model->select(Section::memory);
    settle();
    auto* hint = qobject_cast<widgets::EmptyHint*>(window().content()->screen());
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->title(), "Aprendizado");
    EXPECT_EQ(inspector(), "inspectorHint");

    model->select(Section::observe);
    settle();
    EXPECT_EQ(built["ObserveView"], 2);
    EXPECT_EQ(built["EventInspector"], 2);
    // The screens left behind are gone once control returned to the event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window().findChildren<QLabel*>("ObserveView").size(), 1);
    EXPECT_EQ(window().findChildren<QLabel*>("EventsView").size(), 0);
}

// The banners take their own room at the top of the content: the controls at its top edge (the
// station's tab picker, say) stay in sight and take clicks, with one card or two, and get the room
// back once the cards are gone.
TEST_F(RoutingTest, TheBannersNeverLieOverTheContent) {
    model->navigation.section = Section::station;
    MainWindow& w = window();
    auto* banners = w.findChild<shell::BlockingBannerOverlay*>();
    QWidget* area = w.content()->parentWidget();
    ASSERT_EQ(w.content()->y(), 0);

    const auto cardsBottom = [&] {
        int bottom = 0;
        for (const char* name : {"disconnectedCard", "processorCard"}) {
            auto* card = banners->findChild<QWidget*>(name);
            if (!card->isHidden()) {
                bottom = std::max(bottom, card->geometry().bottom());
            }
        }
        return bottom;
    };
    const auto contentTakesTheClickAtItsTop = [&] {
        // Where a card's text would lie were the content under it.
        const QPoint top = w.content()->geometry().topLeft() + QPoint(w.content()->width() / 2, 30);
        QWidget* hit = area->childAt(top);
        return hit != nullptr && (hit == w.content() || w.content()->isAncestorOf(hit));
    };

    model->link.connection = app::Connection::disconnected("Conexão recusada");
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return !banners->animating(); }));
    settle();
    EXPECT_GT(w.content()->y(), cardsBottom());
    EXPECT_TRUE(contentTakesTheClickAtItsTop());

    model->link.processorStatus = app::ProcessorStatus::unauthorized();
    settle();
    EXPECT_GT(w.content()->y(), cardsBottom()) << "both cards";
    EXPECT_TRUE(contentTakesTheClickAtItsTop());

    model->link.connection = app::Connection::connected();
    model->link.processorStatus = app::ProcessorStatus::identified();
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return !banners->animating(); }));
    settle();
    EXPECT_EQ(w.content()->y(), 0);
    EXPECT_EQ(w.content()->height(), area->height());
}

TEST_F(RoutingTest, HidingTheInspectorRemovesTheColumnAndShowingItBuildsItAnew) {
    window();
    model->navigation.showInspector = false;
    settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window().inspector(), nullptr);
    EXPECT_EQ(window().inspectorColumn()->width(), 0);
    EXPECT_FALSE(window().findChild<QWidget*>("inspectorDivider")->isVisible());
    EXPECT_EQ(window().content()->width(), window().width());

    model->navigation.showInspector = true;
    settle();
    EXPECT_EQ(built["EventInspector"], 2);
    EXPECT_EQ(window().inspectorColumn()->width(), shell::InspectorRouter::columnWidth);
    EXPECT_TRUE(window().findChild<QWidget*>("inspectorDivider")->isVisible());

    // The header's toggle slides the column out.
    window().toggleInspectorAnimated();
    settle();
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return !window().inspectorAnimating(); }));
    EXPECT_EQ(window().inspectorColumn()->width(), 0);
    EXPECT_FALSE(model->navigation.showInspector.peek());
}

TEST_F(RoutingTest, TheSubtitleNamesTheProfileInUse) {
    model->link.selectedProfileID = std::string("no-such-profile");
    window();
    settle();
    EXPECT_EQ(window().windowTitle().toStdString(), model->store->localProfile().name + " · Observar");
    model->navigation.section = Section::memory;
    settle();
    EXPECT_EQ(window().windowTitle().toStdString(), model->store->localProfile().name + " · Aprendizado");
    EXPECT_EQ(model->store->localProfile().name, "Este computador");
}

namespace {

// Screens of two buttons, "<name>.first" and "<name>.second", so that the focus has somewhere to go.
QWidget* withButtons(const QString& name, const ScreenContext& context) {
    auto* screen = new QWidget(context.parent);
    screen->setObjectName(name);
    auto* column = new QVBoxLayout(screen);
    for (const char* part : {"first", "second"}) {
        auto* button = new QPushButton(name + "." + part, screen);
        button->setObjectName(name + "." + part);
        button->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(button);
    }
    return screen;
}

class RoutingFocusTest : public RoutingTest {
protected:
    RoutingFocusTest() {
        for (const auto& [route, name] : {std::pair{Route::review, "ReviewView"},
                                          {Route::observe, "ObserveView"},
                                          {Route::events, "EventsView"}}) {
            registry.setCentre(
                route, [name = QString(name)](const ScreenContext& c) { return withButtons(name, c); });
        }
        for (const auto& [kind, name] : {std::pair{InspectorKind::review, "ReviewInspector"},
                                         {InspectorKind::event, "EventInspector"}}) {
            registry.setInspector(
                kind, [name = QString(name)](const ScreenContext& c) { return withButtons(name, c); });
        }
    }

    MainWindow& activeWindow() {
        MainWindow& w = window();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }

    static QString focused() {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus->objectName() : QStringLiteral("(nothing)");
    }

    void focus(const QString& name) {
        auto* button = window().findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->setFocus(Qt::TabFocusReason);
    }
};

} // namespace

// A screen that replaces the one holding the focus takes it on its first control, instead of Qt
// handing it to the header; when the inspector's action replaces both places, the centre takes
// it. A focus elsewhere stays where it is.
TEST_F(RoutingFocusTest, TheScreenThatReplacesTheFocusedOneTakesTheFocus) {
    model->catalog.events = std::vector<records::Event>{loadedEvent("evt-1", "Bólido")};
    activeWindow();

    // "Ver evento" in the shared inspector opens a review: centre and inspector both change.
    focus("EventInspector.second");
    model->navigation.reviewEventID = std::optional<std::string>("evt-1");
    settle();
    EXPECT_EQ(focused(), "ReviewView.first");

    // The review's back button: the catalogue takes the focus.
    focus("ReviewView.second");
    model->select(Section::events);
    settle();
    EXPECT_EQ(focused(), "EventsView.first");

    // While another window is active (the settings), the screen that replaces the one holding the
    // main window's focus takes it all the same, for when the operator comes back.
    model->closeReview();
    settle();
    focus("EventsView.second");
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    model->navigation.reviewEventID = std::optional<std::string>("evt-1");
    settle();
    ASSERT_NE(window().focusWidget(), nullptr);
    EXPECT_EQ(window().focusWidget()->objectName(), "ReviewView.first");
    other.close();
    activeWindow();
    EXPECT_EQ(focused(), "ReviewView.first");
    model->closeReview();
    settle();
    focus("EventsView.second");

    // Observe and events share their inspector: a focus in it stays with it.
    focus("EventInspector.second");
    model->select(Section::observe);
    settle();
    EXPECT_EQ(focused(), "EventInspector.second");

    // The section chosen from the header: the focus stays on the header's tab.
    QWidget* tab = nullptr;
    for (QWidget* stop : widgets::ReadingOrder::of(window().header())) {
        if (widgets::FocusHandoff::canTake(stop)) {
            tab = stop;
            break;
        }
    }
    ASSERT_NE(tab, nullptr);
    tab->setFocus(Qt::TabFocusReason);
    model->select(Section::events);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), tab);
}

// A section chosen by its shortcut takes the focus into its screen, read as a pane named after the
// section (what a screen reader says as the focus comes in), also from the header; where the focus
// is already in it, or the screen has nothing to take it, the section's name is said. Hiding and
// showing the details says what changed.
TEST_F(RoutingFocusTest, ASectionsShortcutTakesTheFocusIntoItsNamedScreen) {
    registry.setCentre(Route::station, [](const ScreenContext& c) { return withButtons("StationView", c); });
    MainWindow& main = activeWindow();
    QWidget* tab = nullptr;
    for (QWidget* stop : widgets::ReadingOrder::of(main.header())) {
        if (widgets::FocusHandoff::canTake(stop)) {
            tab = stop;
            break;
        }
    }
    ASSERT_NE(tab, nullptr);
    // What is said from now on (what earlier windows left to say is said, and put away).
    orvane::testing::announcementsIn(&main);
    qDeleteAll(main.findChildren<QWidget*>(widgets::Announcement::signName));
    const auto said = [&] { return orvane::testing::announcementsIn(&main); };
    const struct {
        Section section;
        const char* first;
        const char* pane;
    } cases[] = {
        {Section::events, "EventsView.first", "Eventos"},
        {Section::station, "StationView.first", "Estação"},
        {Section::observe, "ObserveView.first", "Observar"},
    };
    for (const auto& c : cases) {
        tab->setFocus(Qt::TabFocusReason);
        main.enterSection(c.section);
        settle();
        EXPECT_EQ(focused(), c.first) << c.pane;
        QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(main.content()->screen());
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->role(), QAccessible::Pane) << c.pane;
        EXPECT_EQ(pane->text(QAccessible::Name), QString::fromUtf8(c.pane));
    }
    EXPECT_TRUE(said().isEmpty()) << "the pane says the section";
    // From inside a section to another: the new screen takes the focus, and says nothing more.
    focus("ObserveView.second");
    main.enterSection(Section::events);
    settle();
    EXPECT_EQ(focused(), "EventsView.first");
    EXPECT_TRUE(said().isEmpty()) << "the pane says the section";
    main.enterSection(Section::observe);
    settle();

    // Already in it: the focus stays, the name is said. A screen with nothing to focus: said too.
    focus("ObserveView.second");
    main.enterSection(Section::observe);
    settle();
    EXPECT_EQ(focused(), "ObserveView.second");
    tab->setFocus(Qt::TabFocusReason);
    main.enterSection(Section::memory);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), tab);
    EXPECT_EQ(said(), (QStringList{"Observar.", "Aprendizado."}));

    model->navigation.showInspector = false;
    settle();
    EXPECT_EQ(said().back(), QString::fromUtf8(MainWindow::detailsHidden));
    model->navigation.showInspector = true;
    settle();
    EXPECT_EQ(said().back(), QString::fromUtf8(MainWindow::detailsShown));
}
