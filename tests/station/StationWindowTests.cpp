// The station section in the application window as the executable composes it, on the stand-in
// engine: the header's "Estação" tab routes to the station screen and its inspector, and each
// station tab is kept as a screenshot under the build folder (tests/station/screens/).

#include "app-model/AppModel.h"
#include "app/AppScreens.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "local-engine/FakeIdleInhibitor.h"
#include "platform/RecordingNotificationCenter.h"
#include "platform/RecordingSpeechSynthesizer.h"
#include "shell/AppHeaderBar.h"
#include "shell/ContentRouter.h"
#include "shell/HeaderSectionTab.h"
#include "shell/KeyValueRow.h"
#include "shell/MainWindow.h"
#include "shell/OrvaneApp.h"
#include "station/SceneTab.h"
#include "station/SourcesTab.h"
#include "station/StationInspector.h"
#include "station/StationView.h"
#include "station/TimeCalibrationPanel.h"
#include "station/ValidationTab.h"
#include "support/StandInEngine.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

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

namespace {

class NoDialogs final : public app::ModelDialogs {
public:
    int runAlert(const app::AlertRequest&) override { return -1; }
    std::optional<std::string> chooseFolder(const app::FolderRequest&) override { return std::nullopt; }
};

} // namespace

TEST(StationWindow, EachStationTabWithItsInspectorInTheApplicationWindow) {
    orvane::testing::StandInEngine engine;
    ASSERT_TRUE(engine.start()) << engine.failure().toStdString();
    auto defaults = std::make_shared<connection::MemoryKeyValueStore>();
    auto store = std::make_unique<connection::ProcessorStore>(
        defaults, std::make_shared<connection::MemoryTokenStore>(), engine.origin().toStdString());
    app::AppModel::Services services{.defaults = defaults};
    services.idleInhibitor = std::make_shared<orvane::testing::FakeIdleInhibitor>();
    services.speech = std::make_shared<platform::RecordingSpeechSynthesizer>();
    services.notifications = std::make_shared<platform::RecordingNotificationCenter>();
    auto model = std::make_unique<app::AppModel>(std::move(store), std::move(services));

    const std::filesystem::path folder =
        std::filesystem::path(orvane::testing::buildDir()) / "tests" / "station" / "screens";
    std::filesystem::create_directories(folder);
    {
        shell::OrvaneApp application(*model, platform::Clock::system(), std::make_shared<NoDialogs>());
        composition::registerScreens(application.screens(), application.windows());
        application.show();
        shell::MainWindow* window = application.mainWindow();
        ASSERT_NE(window, nullptr);
        window->resize(1500, 950);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(waitUntil([&] { return model->connection.peek().isConnected(); }, 30s));
        ASSERT_TRUE(waitUntil(
            [&] { return !model->sources.peek().empty() && model->state.peek().has_value(); }, 10s));

        QTest::mouseClick(window->header()->tab(app::Section::station), Qt::LeftButton);
        ASSERT_TRUE(
            waitUntil([&] { return qobject_cast<station::StationView*>(window->content()->screen()); }));
        auto* view = qobject_cast<station::StationView*>(window->content()->screen());
        ASSERT_TRUE(waitUntil([&] { return window->findChild<station::StationInspector*>() != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return view->findChild<station::SourcesTab*>()->rows().size() == 3; }));
        ASSERT_TRUE(waitUntil([&] {
            auto* row = window->findChild<shell::KeyValueRow*>("rowScene");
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
    model->sse.stop();
    model->preview.stop();
    orvane::testing::spinFor(50ms);
}
