// The whole window at the smallest sizes it takes: its own minimum (1100x700) and what a 1440x900
// screen at scale 1.5 leaves it (957x584 points). There every control and line of the screens lies
// inside the window, beside the others and never over one, and the event table fits without a
// sideways scroll bar. Keeps a picture of each screen at each size among the tests' pictures.

#include "events/EventCatalogView.h"
#include "observe/ObserveView.h"
#include "shell/AppHeaderBar.h"
#include "shell/ContentRouter.h"
#include "shell/HeaderSectionTab.h"
#include "shell/MainWindow.h"
#include "support/ApplicationWindow.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QEvent>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvane;
using namespace std::chrono_literals;
using orvane::testing::waitUntil;

namespace {

struct WindowSize {
    const char* name;
    // The screen's room in points (its size over the scale), less nothing: the frame comes off it.
    QRect available;
};

const QMargins smallestWindowFrame(1, 14, 2, 2);

QRect rectInWindow(const QWidget* widget, const QWidget* root) {
    return QRect(widget->mapTo(root, QPoint()), widget->size());
}

// The visible children of `row` lie inside it and none over another.
void expectSideBySide(const QWidget* row, const std::string& where) {
    ASSERT_NE(row, nullptr) << where;
    std::vector<const QWidget*> shown;
    for (const QObject* child : row->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget != nullptr && !widget->isWindow() && widget->isVisibleTo(row) &&
            !widget->size().isEmpty()) {
            shown.push_back(widget);
        }
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(row->rect().contains(shown[i]->geometry()))
            << where << ": " << shown[i]->objectName().toStdString() << " reaches out of "
            << row->objectName().toStdString();
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << where << ": " << shown[i]->objectName().toStdString() << " lies over "
                << shown[j]->objectName().toStdString();
        }
    }
}

// Lets every pending layout run: a nested layout passes its size on one posted event at a time.
void settleWindowLayouts() {
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

class SmallestWindow : public ::testing::TestWithParam<WindowSize> {};

TEST_P(SmallestWindow, EveryScreenFitsTheWindow) {
    const WindowSize size = GetParam();
    orvane::testing::ApplicationWindow app;
    ASSERT_TRUE(app.open());
    shell::MainWindow& window = app.window();
    window.fitTo(size.available, smallestWindowFrame);
    window.resize(window.minimumSize());
    ASSERT_TRUE(waitUntil([&] { return app.model().link.connection.peek().isConnected(); }, 30s));
    const std::string where = size.name;

    // The live sky: the top bar's clusters, and the loadout's chips among themselves.
    auto* sky = qobject_cast<observe::ObserveView*>(window.content()->screen());
    ASSERT_NE(sky, nullptr);
    ASSERT_TRUE(waitUntil([&] { return app.model().picture.latestFrame.peek().has_value(); }, 30s));
    QWidget* topBar = sky->findChild<QWidget*>("observeTopBar");
    settleWindowLayouts();
    expectSideBySide(topBar, where + ", top bar");
    expectSideBySide(sky->findChild<QWidget*>("loadout"), where + ", loadout");
    expectSideBySide(sky->findChild<QWidget*>("scoreboard"), where + ", scoreboard");
    EXPECT_TRUE(window.rect().contains(rectInWindow(topBar, &window))) << where;
    orvane::testing::saveScreenshot(window, QStringLiteral("smallest-observe-") + size.name);

    // The events: the filter bar and the table.
    QTest::mouseClick(window.header()->tab(app::Section::events), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return qobject_cast<events::EventCatalogView*>(window.content()->screen()); }));
    auto* catalog = qobject_cast<events::EventCatalogView*>(window.content()->screen());
    ASSERT_TRUE(waitUntil([&] { return app.model().catalog.events.peek().size() > 3; }, 30s));
    settleWindowLayouts();
    QWidget* filters = catalog->findChild<QWidget*>("filterBar");
    expectSideBySide(filters, where + ", filter bar");
    expectSideBySide(catalog->findChild<QWidget*>("cameraPicker")->parentWidget(), where + ", pickers");
    EXPECT_TRUE(window.rect().contains(rectInWindow(catalog->findChild<QWidget*>("cameraPicker"), &window)))
        << where;
    EXPECT_EQ(catalog->list()->horizontalScrollBar()->maximum(), 0)
        << where << ": the table scrolls sideways";
    orvane::testing::saveScreenshot(window, QStringLiteral("smallest-events-") + size.name);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallestWindow,
                         ::testing::Values(WindowSize{"1100x700", QRect(0, 0, 1440, 900)},
                                           WindowSize{"957x584", QRect(0, 0, 960, 600)}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::string("at") + (info.param.name[0] == '1' ? "1100" : "957");
                         });

} // namespace
