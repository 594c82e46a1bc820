// The whole application window on the stand-in engine: header, live sky and inspector column, as
// the executable composes them. Keeps a screenshot among the tests' pictures
// (app/main-window.png) for a person to look at.

#include "app/EventInspectorSlot.h"
#include "observe/ObserveOverviewInspector.h"
#include "observe/ObserveView.h"
#include "observe/PreviewView.h"
#include "observe/StatusStrip.h"
#include "presentation/Theme.h"
#include "shell/AppHeaderBar.h"
#include "shell/ContentRouter.h"
#include "shell/HeaderSectionTab.h"
#include "shell/MainWindow.h"
#include "support/ApplicationWindow.h"
#include "support/Screenshots.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"
#include "widgets/PaintedText.h"
#include "widgets/StatusDot.h"

#include <QAbstractButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using namespace orvane;
using namespace std::chrono_literals;

TEST(MainWindowScreen, TheWindowShowsTheLiveSkyOfTheBundledEngine) {
    orvane::testing::ApplicationWindow app;
    ASSERT_TRUE(app.open());
    app::AppModel* model = &app.model();
    shell::MainWindow* window = &app.window();
    EXPECT_TRUE(model->started) << "showing the main window starts the model";

    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] {
            return model->link.connection.peek().isConnected() &&
                   model->picture.latestFrame.peek().has_value();
        },
        30s));
    auto* sky = qobject_cast<observe::ObserveView*>(window->content()->screen());
    ASSERT_NE(sky, nullptr) << "the observe route shows the observe screen";
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return sky->picture()->hasPicture(); }, 30s));
    EXPECT_TRUE(orvane::testing::waitUntil(
        [&] {
            return window->header()->findChild<widgets::StatusDot*>("processorDot")->color() ==
                   presentation::Theme::green();
        },
        10s));
    EXPECT_EQ(window->header()->findChild<widgets::PaintedText*>("processorName")->text(), "Este computador");
    EXPECT_TRUE(window->header()->tab(app::Section::observe)->selected());
    EXPECT_NE(window->inspector(), nullptr);
    // With nothing selected the inspector column holds the overview with the newest events.
    EXPECT_TRUE(orvane::testing::waitUntil(
        [&] { return window->findChild<observe::ObserveOverviewInspector*>() != nullptr; }, 10s));
    EXPECT_TRUE(orvane::testing::waitUntil(
        [&] { return !window->findChildren<QAbstractButton*>("eventRow").isEmpty(); }, 10s));
    EXPECT_TRUE(sky->findChild<QWidget*>("observeTopBar")->isVisible());
    EXPECT_TRUE(sky->strip()->isVisible());
    EXPECT_EQ(window->windowTitle(), "Este computador · Observar");
    // Let the events badge and a few more frames arrive before the picture is taken.
    orvane::testing::waitUntil([&] { return model->catalog.eventsTotal.peek() > 0; }, 30s);
    ASSERT_TRUE(orvane::testing::settle());

    window->grab().save(orvane::testing::picturesDir(QStringLiteral("app")) + "/main-window.png");

    // Clicking Eventos routes to the events section's place.
    QTest::mouseClick(window->header()->tab(app::Section::events), Qt::LeftButton);
    EXPECT_TRUE(
        orvane::testing::waitUntil([&] { return model->navigation.section.peek() == app::Section::events; }));
}
