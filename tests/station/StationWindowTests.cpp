// The station section in the application window as the executable composes it, on the stand-in
// engine: the header's "Estação" tab routes to the station screen and its inspector, and each
// station tab is kept as a screenshot under the build folder (tests/station/screens/).

#include "shell/AppHeaderBar.h"
#include "shell/ContentRouter.h"
#include "shell/HeaderSectionTab.h"
#include "shell/MainWindow.h"
#include "station/SceneTab.h"
#include "station/SourcesTab.h"
#include "station/StationInspector.h"
#include "station/StationView.h"
#include "station/TimeCalibrationPanel.h"
#include "station/ValidationTab.h"
#include "support/ApplicationWindow.h"
#include "support/Screenshots.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"
#include "widgets/KeyValueRow.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using namespace orvane;
using namespace std::chrono_literals;
using orvane::testing::waitUntil;

TEST(StationWindow, EachStationTabWithItsInspectorInTheApplicationWindow) {
    orvane::testing::ApplicationWindow app;
    ASSERT_TRUE(app.open({1500, 950}));
    app::AppModel* model = &app.model();
    shell::MainWindow* window = &app.window();
    const std::filesystem::path folder =
        orvane::testing::picturesDir(QStringLiteral("station")).toStdString();
    ASSERT_TRUE(waitUntil([&] { return model->connection.peek().isConnected(); }, 30s));
    ASSERT_TRUE(
        waitUntil([&] { return !model->sources.peek().empty() && model->state.peek().has_value(); }, 10s));

    QTest::mouseClick(window->header()->tab(app::Section::station), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<station::StationView*>(window->content()->screen()); }));
    auto* view = qobject_cast<station::StationView*>(window->content()->screen());
    ASSERT_TRUE(waitUntil([&] { return window->findChild<station::StationInspector*>() != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return view->findChild<station::SourcesTab*>()->rows().size() == 3; }));
    ASSERT_TRUE(waitUntil([&] {
        auto* row = window->findChild<widgets::KeyValueRow*>("rowScene");
        return row && !row->value().isEmpty() && row->value() != "Cena sem rótulo";
    }));
    orvane::testing::spinFor(200ms);
    window->grab().save(QString::fromStdString((folder / "station-sources.png").string()));

    QTest::mouseClick(view->tabButton(app::StationTab::scene), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->findChild<station::SceneTab*>() != nullptr; }));
    auto* scene = view->findChild<station::SceneTab*>();
    ASSERT_TRUE(waitUntil([&] { return scene->loadedFor().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QWidget*>("sceneDetail") != nullptr; }));
    orvane::testing::spinFor(200ms);
    window->grab().save(QString::fromStdString((folder / "station-scene.png").string()));
    scene->timeCalibration()->setExpanded(true);
    if (auto* scroll = scene->findChild<QScrollArea*>("sceneScroll")) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() * 2 / 3);
    }
    orvane::testing::spinFor(200ms);
    window->grab().save(QString::fromStdString((folder / "station-scene-lower.png").string()));

    QTest::mouseClick(view->tabButton(app::StationTab::validation), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->findChild<station::ValidationTab*>() != nullptr; }));
    auto* runs = view->findChild<station::ValidationTab*>();
    ASSERT_TRUE(waitUntil([&] { return runs->table()->rowCount() > 0; }));
    runs->table()->selectRow(0);
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QWidget*>("runTitle") != nullptr; }));
    orvane::testing::spinFor(200ms);
    window->grab().save(QString::fromStdString((folder / "station-validation.png").string()));
}
