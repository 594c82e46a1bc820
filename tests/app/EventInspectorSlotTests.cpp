// The inspector column as the application composes it (saved object profile, thumbnail), on the
// stand-in engine: while state, track and event messages arrive, the profile card keeps its zoom and
// its open measurements, the groups stay open, the scroll stays put and no picture is downloaded
// again.

#include "app/EventInspectorSlot.h"
#include "events/EventInspectorEngineFixture.h"
#include "events/InspectorGroup.h"
#include "events/ObjectProfileCard.h"
#include "events/ObjectProfileContent.h"
#include "observe/ObserveOverviewInspector.h"
#include "platform/Async.h"
#include "platform/OperatorPress.h"
#include "records/Equality.h"
#include "shell/ScreenRegistry.h"
#include "shell/WindowPlace.h"
#include "support/MarkerRequest.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace orvane;
using namespace std::chrono_literals;
using orvane::testing::settle;
using orvane::testing::waitUntil;

namespace {

class InspectorColumn : public orvane::testing::InspectorOnEngine {
protected:
    // The downloads of keyframe pictures the engine answered so far.
    static int keyframeDownloads() {
        int count = 0;
        for (const QJsonObject& request : requests()) {
            count += request["path"].toString().contains("/keyframes/") ? 1 : 0;
        }
        return count;
    }
};

// The observe section with nothing selected: the column shows the overview, with the recent events
// of the active source as rows.
class OverviewColumn : public InspectorColumn {
protected:
    void openOverview() {
        const auto& loaded = model->catalog.events.peek();
        ASSERT_FALSE(loaded.empty());
        records::EngineState state = model->link.state.peek().value_or(records::EngineState{});
        state.activeSourceId = loaded.front().sourceId;
        model->link.state.set(state);
        model->navigation.section.set(app::Section::observe);
        model->select(app::Selection::none());
        windows = std::make_unique<shell::WindowPlace>(model->view());
        window = std::make_unique<QWidget>();
        shell::ScreenContext context{model->view(), *windows, window.get(), window.get(), {}};
        column = new composition::EventInspectorSlot(context);
        column->resize(360, 700);
        window->resize(360, 700);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(waitUntil([&] { return rows().size() >= 2; }, 20s))
            << "recent events of the active source";
    }
    QList<QAbstractButton*> rows() const { return column->findChildren<QAbstractButton*>("eventRow"); }
    void TearDown() override {
        window.reset(); // before the model it reads
        windows.reset();
        InspectorColumn::TearDown();
    }

    std::vector<std::string> focusMoves; // outlives the window, whose parts move the focus as they go
    std::unique_ptr<shell::WindowPlace> windows;
    std::unique_ptr<QWidget> window;
    composition::EventInspectorSlot* column = nullptr;
};

// The mouse presses and releases a widget receives.
class MouseCount : public QObject {
public:
    explicit MouseCount(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        count += type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                 type == QEvent::MouseButtonRelease;
        return false;
    }
};

} // namespace

TEST_F(InspectorColumn, StreamMessagesLeaveTheInspectorWhereTheOperatorLeftIt) {
    // A finished event with a saved edge keyframe and a primary track.
    const auto& loaded = model->catalog.events.peek();
    const auto found = std::ranges::find_if(loaded, [](const records::Event& event) {
        return event.state != "active" && event.primaryTrackId && event.keyframes &&
               std::ranges::any_of(*event.keyframes,
                                   [](const records::Keyframe& keyframe) { return keyframe.name == "edge"; });
    });
    ASSERT_NE(found, loaded.end());
    const records::Event event = *found;
    model->navigation.section.set(app::Section::events);
    model->select(app::Selection::event(event.id));

    shell::WindowPlace windows(model->view());
    QWidget window;
    shell::ScreenContext context{model->view(), windows, &window, &window, {}};
    auto* column = new composition::EventInspectorSlot(context);
    column->resize(360, 560);
    window.resize(360, 560);
    column->show();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* card = column->findChild<events::ObjectProfileCard*>();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitUntil([&] { return card->showsPicture(); }, 20s)) << "the saved keyframe's portrait";

    // The operator: the largest zoom, the secondary measurements, the evidence, a group, and down.
    QTest::mouseClick(card->findChild<QAbstractButton*>("zoom_x8"), Qt::LeftButton);
    ASSERT_EQ(card->zoom(), events::ObjectZoom::x8);
    card->findChild<QToolButton*>("secondaryToggle")->click();
    column->findChild<QToolButton*>("evidenceToggle")->click();
    model->setInspectorExpanded("time", true);
    ASSERT_TRUE(settle());
    QScrollBar* bar = column->findChild<QScrollArea*>("inspectorScroll")->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    // Down to the thumbnail, which loads once it is on screen.
    bar->setValue(bar->maximum() * 2 / 3);
    const int scrolled = bar->value();
    ASSERT_TRUE(waitUntil([&] { return keyframeDownloads() >= 2; }, 20s)) << "portrait and thumbnail";
    // What the scroll started is asked for before a request made after it is answered.
    ASSERT_TRUE(settle());
    ASSERT_TRUE(orvane::testing::passMarker(model->link.api.peek()));
    const int downloads = keyframeDownloads();

    // A second of the stream: engine states, live tracks and the event sent again.
    std::optional<records::EngineState> state = model->link.state.peek();
    if (!state) {
        state = records::EngineState{};
    }
    for (int i = 0; i < 20; ++i) {
        state->uptimeS = 500.0 + i;
        state->activeTracks = i % 4;
        state->recording = records::RecordingStatus{};
        state->recording->state = i % 2 ? "recording" : "armed";
        model->link.state.set(state);
        records::Track live;
        live.id = "trk_live";
        live.state = "confirmed";
        live.lastTime = records::TimeRef{};
        live.lastTime->mediaPtsS = 40.0 + i;
        model->picture.liveTracks.set({live});
        records::Event again = event;
        again.updatedAt = "2024-05-01T00:00:" + std::to_string(10 + i) + "Z";
        model->upsert(again);
        ASSERT_TRUE(settle());
    }
    ASSERT_TRUE(settle());

    EXPECT_EQ(column->findChild<events::ObjectProfileCard*>(), card) << "the same card";
    EXPECT_EQ(card->zoom(), events::ObjectZoom::x8);
    EXPECT_TRUE(card->findChild<QWidget*>("secondaryContent")->isVisibleTo(card));
    EXPECT_TRUE(column->findChild<QWidget*>("evidenceContent")->isVisibleTo(column));
    EXPECT_TRUE(column->findChild<events::InspectorGroup*>("group_time")->isOpen());
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(keyframeDownloads(), downloads) << "no picture is downloaded again";
}

TEST_F(OverviewColumn, ARowOpenedWithTheKeysHandsTheFocusOnAndEscapeBringsItBackToTheRow) {
    openOverview();
    ASSERT_FALSE(HasFatalFailure());
    QObject::connect(qApp, &QApplication::focusChanged, window.get(), [&](QWidget*, QWidget* now) {
        focusMoves.push_back(now ? now->objectName().toStdString() : "(nothing)");
    });

    // The second row, reached with Tab, opened with Space: the focus goes into the event inspector.
    QAbstractButton* second = rows()[1];
    second->setFocus(Qt::TabFocusReason);
    focusMoves.clear();
    QTest::keyClick(second, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return model->navigation.selection.peek().eventID().has_value(); }));
    ASSERT_TRUE(settle());
    const std::optional<std::string> opened = model->navigation.selection.peek().eventID();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "the focus went nowhere";
    EXPECT_TRUE(column->current()->isAncestorOf(focused)) << focused->objectName().toStdString();
    EXPECT_TRUE(focused->isVisible());
    EXPECT_EQ(std::ranges::count(focusMoves, "(nothing)"), 0) << "the focus went nowhere on its way";
    // A pane named after its event, which a screen reader names as the focus comes in.
    ASSERT_TRUE(opened.has_value());
    const std::optional<records::Event> event = model->event(opened);
    ASSERT_TRUE(event.has_value());
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(column->current());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->role(), QAccessible::Pane);
    EXPECT_EQ(pane->text(QAccessible::Name), QString::fromStdString(records::eventName(*event)));

    // Escape (the observe screen's own) ends the selection: the focus is back on that event's row.
    focusMoves.clear();
    model->select(app::Selection::none());
    ASSERT_TRUE(settle());
    focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "the focus went nowhere";
    auto* overview = qobject_cast<observe::ObserveOverviewInspector*>(column->current());
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(focused, overview->eventRow(*opened)) << focused->objectName().toStdString();
    EXPECT_TRUE(focused->isVisible());
    EXPECT_EQ(std::ranges::count(focusMoves, "(nothing)"), 0) << "the focus went nowhere on its way";
}

TEST_F(OverviewColumn, TheSecondClickOfADoubleClickOnARowPressesNothingOfTheEventInspector) {
    openOverview();
    ASSERT_FALSE(HasFatalFailure());

    // Presses with their own times, as the platform stamps them.
    const auto press = [](QWidget* on, QPoint global, QEvent::Type type, quint64 at) {
        const QPoint local = on->mapFromGlobal(global);
        QMouseEvent event(type, local, on->mapTo(on->window(), local), global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        event.setTimestamp(at);
        QApplication::sendEvent(on, &event);
    };
    QAbstractButton* row = rows()[1];
    const QPoint at = row->mapToGlobal(row->rect().center());
    const quint64 first = 100000;
    press(row, at, QEvent::MouseButtonPress, first);
    press(row, at, QEvent::MouseButtonRelease, first + 60);
    ASSERT_TRUE(waitUntil([&] { return model->navigation.selection.peek().eventID().has_value(); }));
    ASSERT_TRUE(settle());

    // What now stands where the row stood, in the event inspector.
    QWidget* under = QApplication::widgetAt(at);
    ASSERT_NE(under, nullptr);
    ASSERT_TRUE(column->current()->isAncestorOf(under)) << under->objectName().toStdString();
    MouseCount reached(under);
    // The second click of the double click: taken by nothing.
    press(under, at, QEvent::MouseButtonPress, first + 200);
    press(under, at, QEvent::MouseButtonDblClick, first + 200);
    press(under, at, QEvent::MouseButtonRelease, first + 260);
    EXPECT_EQ(reached.count, 0);
    // A click of its own, later: taken.
    press(under, at, QEvent::MouseButtonPress,
          first + 200 + 4 * platform::OperatorPress::doubleClickInterval());
    press(under, at, QEvent::MouseButtonRelease,
          first + 260 + 4 * platform::OperatorPress::doubleClickInterval());
    EXPECT_EQ(reached.count, 2);
}
