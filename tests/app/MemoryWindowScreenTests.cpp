// The memory section of the whole application window on the stand-in engine: the header's memory
// tab shows the scene memory screen with its inspector. Keeps a screenshot among the tests' pictures
// (app/memory-window.png) for a person to look at.

#include "memory/MemoryInspector.h"
#include "memory/MemoryView.h"
#include "shell/AppHeaderBar.h"
#include "shell/ContentRouter.h"
#include "shell/HeaderSectionTab.h"
#include "shell/MainWindow.h"
#include "support/ApplicationWindow.h"
#include "support/Screenshots.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <QTableView>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using namespace orvane;
using namespace std::chrono_literals;

// Each wait guards the step after it: connection and sources before the click, the route before
// the screen, loaded patterns before table rows, a row before its selection. A failed ASSERT ends
// the test at once, so later lines can use the pointers found earlier.
TEST(MemoryWindowScreen, TheMemoryTabShowsTheSceneMemoryWithItsInspector) {
    orvane::testing::ApplicationWindow app;
    ASSERT_TRUE(app.open());
    app::AppModel* model = &app.model();
    shell::MainWindow* window = &app.window();
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] { return model->link.connection.peek().isConnected() && !model->station.sources.peek().empty(); },
        30s));

    QTest::mouseClick(window->header()->tab(app::Section::memory), Qt::LeftButton);
    ASSERT_TRUE(
        orvane::testing::waitUntil([&] { return model->navigation.section.peek() == app::Section::memory; }));
    memory::MemoryView* screen = nullptr;
    // Each poll assigns the outer pointer, which stays null while the router shows a screen of
    // another type and is ready for the lines below once the wait succeeds.
    ASSERT_TRUE(orvane::testing::waitUntil([&] {
        screen = qobject_cast<memory::MemoryView*>(window->content()->screen());
        return screen != nullptr;
    })) << "the memory route shows the memory screen";
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return !model->memory.patterns.peek().empty(); }, 30s))
        << "showing the screen loads the memory";
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] { return window->findChild<memory::MemoryInspector*>() != nullptr; }, 10s));
    // Patterns in the model do not yet prove rows in the table; selecting row 0 of an empty table
    // would select nothing.
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return screen->rulesTable()->model()->rowCount() > 0; }))
        << "the table shows the loaded rules";
    screen->rulesTable()->selectRow(0);
    // Checked without a wait, so the table's selection has to reach the navigation state before
    // selectRow returns.
    ASSERT_TRUE(model->navigation.selectedPatternID.peek().has_value());
    ASSERT_TRUE(orvane::testing::settle());

    window->grab().save(orvane::testing::picturesDir(QStringLiteral("app")) + "/memory-window.png");
}
