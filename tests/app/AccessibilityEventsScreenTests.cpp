// What the application window sends a screen reader while nobody acts, with Qt's bridge to the
// accessibility bus switched on (this program runs on a display and bus of its own): on Observar
// and in a review, every name, description and value event tells of a real change, never the
// same words again.

#include "app-model/AppModel.h"
#include "review/ReviewView.h"
#include "shell/MainWindow.h"
#include "support/AccessibilityEvents.h"
#include "support/ApplicationWindow.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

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
    idle(8);
    EXPECT_EQ(events.repeats().join("\n").toStdString(), "") << "events that said nothing new";
    EXPECT_GT(events.events().size(), 0u) << "the live readouts changed meanwhile";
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

} // namespace
