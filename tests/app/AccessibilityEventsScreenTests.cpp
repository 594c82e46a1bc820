// What the application window sends a screen reader while nobody acts, with Qt's bridge to the
// accessibility bus switched on (this program runs on a display and bus of its own): on Observar
// and in a review, every name, description and value event tells of a real change, never the
// same words again; a playing clip's position slider tells none of its frames.

#include "app-model/AppModel.h"
#include "playback/PlaybackTransport.h"
#include "records/Event.h"
#include "review/ReviewView.h"
#include "shell/MainWindow.h"
#include "support/AccessibilityEvents.h"
#include "support/ApplicationWindow.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

using namespace orvane;
using namespace std::chrono_literals;
using orvane::testing::AccessibilityEvents;

namespace {

class AccessibilityEventsScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = std::getenv("ORVANE_DISPLAY_UNAVAILABLE")) {
            GTEST_SKIP() << reason;
        }
        ASSERT_TRUE(orvane::testing::waitUntil([] { return AccessibilityEvents::bridgeActive(); }, 20s))
            << "the bridge to the accessibility bus came on";
        ASSERT_TRUE(app.open({1440, 900}));
        model = &app.model();
        window = &app.window();
        ASSERT_TRUE(orvane::testing::waitUntil(
            [&] {
                return model->link.connection.peek().isConnected() && !model->catalog.events.peek().empty();
            },
            30s));
    }

    // Lets the window run through `seconds` ticks of the model's clock (frames, stream messages and
    // the ages they show meanwhile).
    void idle(int seconds) {
        const auto start = model->link.ageTick.peek();
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return model->link.ageTick.peek() >= start + seconds; },
                                               std::chrono::seconds(seconds * 3 + 10)));
    }

    orvane::testing::ApplicationWindow app;
    app::AppModel* model = nullptr;
    shell::MainWindow* window = nullptr;
};

TEST_F(AccessibilityEventsScreen, ObserveAtRestSaysOnlyWhatChanged) {
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] { return !window->findChildren<QAbstractButton*>("eventRow").isEmpty(); }, 20s));
    idle(2);
    AccessibilityEvents events;
    events.remember(window);
    // Half a minute: long enough for the slower readouts (ages, rates, the stream's counters) to
    // come round more than once.
    idle(30);
    EXPECT_EQ(events.repeats().join("\n").toStdString(), "") << "events that said nothing new";
    EXPECT_GT(events.events().size(), 0u) << "the live readouts changed meanwhile";
}

// The frame readouts change with every frame; a screen reader is told of them as the video's clock
// turns, once a second (told at every frame, they flooded the reader and it lagged keys behind).
TEST_F(AccessibilityEventsScreen, FrameReadoutsAreToldOnceASecondOfVideo) {
    QWidget* frameReadout = nullptr;
    QWidget* clockReadout = nullptr;
    QWidget* badge = nullptr;
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] {
            frameReadout = window->findChild<QWidget*>("frameReadout");
            clockReadout = window->findChild<QWidget*>("clockReadout");
            badge = window->findChild<QWidget*>("frameBadge");
            return frameReadout != nullptr && clockReadout != nullptr && badge != nullptr &&
                   frameReadout->isVisible() && badge->isVisible();
        },
        20s));
    idle(1);
    AccessibilityEvents events;
    idle(4);
    std::map<QString, int> told;
    for (const auto& event : events.changes()) {
        QObject* object = event.object.data();
        if (event.type != QAccessible::NameChanged || object == nullptr) {
            continue;
        }
        if (object == frameReadout || object == clockReadout) {
            ++told[object->objectName()];
        } else if (object->parent() == badge) {
            ++told[QStringLiteral("frameBadge")];
        }
    }
    const int seconds = told[QStringLiteral("clockReadout")];
    EXPECT_GE(seconds, 1) << "the video's clock turned meanwhile";
    EXPECT_LE(told[QStringLiteral("frameReadout")], seconds + 1);
    EXPECT_LE(told[QStringLiteral("frameBadge")], seconds + 2);
}

TEST_F(AccessibilityEventsScreen, AReviewAtRestSaysOnlyWhatChanged) {
    model->openReview(model->catalog.events.peek().front().id);
    review::ReviewView* review = nullptr;
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] {
            review = window->findChild<review::ReviewView*>();
            return review != nullptr && review->isVisible();
        },
        20s));
    idle(3);
    AccessibilityEvents events;
    events.remember(window);
    idle(8);
    EXPECT_EQ(events.repeats().join("\n").toStdString(), "") << "events that said nothing new";
}

// The catalogue marks the row of the event shown as its current row when the screen opens and when
// the selection changes elsewhere; a screen reader hears of a focus on a row only while the table
// holds the focus (it read the row out while the operator was on a header tab).
TEST_F(AccessibilityEventsScreen, TheCataloguesRowIsTheFocusOnlyWhileTheTableHasIt) {
    std::vector<std::string> shown;
    for (const records::Event& event : model->catalog.events.peek()) {
        shown.push_back(event.id);
    }
    ASSERT_GE(shown.size(), 3u);
    auto* tab = window->findChild<QAbstractButton*>("tab.memory");
    ASSERT_NE(tab, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    tab->setFocus(Qt::TabFocusReason);
    AccessibilityEvents events;
    const auto focusesIn = [&](QWidget* list) {
        int count = 0;
        for (const auto& event : events.events()) {
            if (event.type == QAccessible::Focus && event.object == list) {
                ++count;
            }
        }
        return count;
    };
    model->select(app::Selection::event(shown[1]));
    model->select(app::Section::events);
    QAbstractItemView* list = nullptr;
    ASSERT_TRUE(orvane::testing::waitUntil([&] {
        list = window->findChild<QAbstractItemView*>("eventList");
        return list != nullptr && list->isVisible() && list->currentIndex().isValid();
    }));
    model->select(app::Selection::event(shown[2]));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->currentIndex().row(), 2) << "the row of the event shown";
    EXPECT_EQ(QApplication::focusWidget(), tab);
    EXPECT_EQ(focusesIn(list), 0) << "a row told as the focus while the focus was on the header";

    list->setFocus(Qt::TabFocusReason);
    events.clear();
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_GE(focusesIn(list), 1) << "the row the arrows moved to";
}

// A screen reader hears the position slider's place as it changes, as the time its row shows: a
// position the operator chose, once, not the clip's own advance at every frame while it plays, nor
// where a pause left it (the pause says it), nor where a frame step landed (the review says it).
TEST(PlaybackTransportReading, ThePositionIsSaidAsATimeOnlyWhenTheOperatorMovesIt) {
    if (const char* reason = std::getenv("ORVANE_DISPLAY_UNAVAILABLE")) {
        GTEST_SKIP() << reason;
    }
    ASSERT_TRUE(orvane::testing::waitUntil([] { return AccessibilityEvents::bridgeActive(); }, 20s));
    using playback::PlaybackTransport;
    using playback::TransportValues;
    PlaybackTransport transport;
    transport.resize(600, 80);
    transport.show();
    transport.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&transport));
    QSlider* slider = transport.slider();
    slider->setFocus(Qt::TabFocusReason);
    AccessibilityEvents events;
    const auto said = [&] { return events.announced().join(" | ").toStdString(); };
    TransportValues at;
    at.duration = at.layoutDuration = 8;
    const auto show = [&](bool playing, double time) {
        at.playing = playing;
        at.currentTime = time;
        transport.setValues(at);
    };
    show(false, 0);
    events.clear();

    show(true, 0);
    for (double time = 0.04; time < 2.5; time += 0.04) {
        show(true, time);
    }
    show(false, 2.56);
    EXPECT_EQ(said(), "") << "the playing clip's frames and its pause were read out";

    // The operator's own move, by key, is said once, as its row shows it; the player catching up
    // within the same second says nothing new.
    QTest::keyClick(slider, Qt::Key_PageUp);
    show(false, 3.56);
    show(false, 3.6);
    EXPECT_EQ(said(), "00:00:03");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(slider)->valueInterface(), nullptr)
        << "a number a screen reader would read bare, without its unit";

    // A move while it plays is said; the frames after it are not.
    events.clear();
    show(true, 3.64);
    QTest::keyClick(slider, Qt::Key_PageUp);
    show(true, 4.68);
    show(true, 4.72);
    EXPECT_EQ(said(), "00:00:04");

    // Where a frame step from the arrow keys lands is said by the review; the knob keeps quiet.
    transport.onStep = [](int) {};
    show(false, 4.72);
    events.clear();
    QTest::keyClick(slider, Qt::Key_Right);
    show(false, 4.76);
    EXPECT_EQ(said(), "") << "a frame step";
    QTest::keyClick(slider, Qt::Key_End);
    show(false, 8);
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(said(), "00:00:08 | 00:00:00");

    // Moved by the program while another control holds the focus, it says nothing.
    events.clear();
    transport.setFocus();
    show(false, 6);
    EXPECT_EQ(said(), "");
}

} // namespace
