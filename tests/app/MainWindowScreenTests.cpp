// The whole application window on the stand-in engine: header, live sky and inspector column, as
// the executable composes them. Keeps a screenshot under the build folder
// (tests/app/screens/main-window.png) for a person to look at.

#include "app-model/AppModel.h"
#include "app/AppScreens.h"
#include "app/EventInspectorSlot.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "local-engine/FakeIdleInhibitor.h"
#include "observe/ObserveOverviewInspector.h"
#include "observe/ObserveView.h"
#include "observe/PreviewView.h"
#include "observe/StatusStrip.h"
#include "platform/RecordingNotificationCenter.h"
#include "platform/RecordingSpeechSynthesizer.h"
#include "presentation/Theme.h"
#include "shell/AppHeaderBar.h"
#include "shell/ContentRouter.h"
#include "shell/HeaderSectionTab.h"
#include "shell/MainWindow.h"
#include "shell/OrvaneApp.h"
#include "shell/PaintedText.h"
#include "shell/StatusDot.h"
#include "support/StandInEngine.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

class NoDialogs final : public app::ModelDialogs {
public:
    int runAlert(const app::AlertRequest&) override { return -1; }
    std::optional<std::string> chooseFolder(const app::FolderRequest&) override { return std::nullopt; }
};

} // namespace

TEST(MainWindowScreen, TheWindowShowsTheLiveSkyOfTheBundledEngine) {
    orvane::testing::StandInEngine engine;
    ASSERT_TRUE(engine.start()) << engine.failure().toStdString();

    // The engine on this computer is the stand-in.
    auto defaults = std::make_shared<connection::MemoryKeyValueStore>();
    auto store = std::make_unique<connection::ProcessorStore>(
        defaults, std::make_shared<connection::MemoryTokenStore>(), engine.origin().toStdString());
    app::AppModel::Services services{.defaults = defaults};
    services.idleInhibitor = std::make_shared<orvane::testing::FakeIdleInhibitor>();
    services.speech = std::make_shared<platform::RecordingSpeechSynthesizer>();
    services.notifications = std::make_shared<platform::RecordingNotificationCenter>();
    auto model = std::make_unique<app::AppModel>(std::move(store), std::move(services));

    {
        shell::OrvaneApp application(*model, platform::Clock::system(), std::make_shared<NoDialogs>());
        composition::registerScreens(application.screens(), application.windows());
        application.show();
        shell::MainWindow* window = application.mainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(model->started) << "showing the main window starts the model";

        ASSERT_TRUE(orvane::testing::waitUntil(
            [&] { return model->connection.peek().isConnected() && model->latestFrame.peek().has_value(); },
            30s));
        auto* sky = qobject_cast<observe::ObserveView*>(window->content()->screen());
        ASSERT_NE(sky, nullptr) << "the observe route shows the observe screen";
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return sky->picture()->hasPicture(); }, 30s));
        EXPECT_TRUE(orvane::testing::waitUntil(
            [&] {
                return window->header()->findChild<shell::StatusDot*>("processorDot")->color() ==
                       presentation::Theme::green();
            },
            10s));
        EXPECT_EQ(window->header()->findChild<shell::PaintedText*>("processorName")->text(), "Este Mac");
        EXPECT_TRUE(window->header()->tab(app::Section::observe)->selected());
        EXPECT_NE(window->inspector(), nullptr);
        // With nothing selected the inspector column holds the overview with the newest events.
        EXPECT_TRUE(orvane::testing::waitUntil(
            [&] { return window->findChild<observe::ObserveOverviewInspector*>() != nullptr; }, 10s));
        EXPECT_TRUE(orvane::testing::waitUntil(
            [&] { return !window->findChildren<QAbstractButton*>("eventRow").isEmpty(); }, 10s));
        EXPECT_TRUE(sky->findChild<QWidget*>("observeTopBar")->isVisible());
        EXPECT_TRUE(sky->strip()->isVisible());
        EXPECT_EQ(window->windowTitle(), "Este Mac · Observar");
        // Let the events badge and a few more frames arrive before the picture is taken.
        orvane::testing::waitUntil([&] { return model->eventsTotal.peek() > 0; }, 30s);
        orvane::testing::spinFor(300ms);

        const std::filesystem::path folder =
            std::filesystem::path(orvane::testing::buildDir()) / "tests" / "app" / "screens";
        std::filesystem::create_directories(folder);
        window->grab().save(QString::fromStdString((folder / "main-window.png").string()));

        // Clicking Eventos routes to the events section's place.
        QTest::mouseClick(window->header()->tab(app::Section::events), Qt::LeftButton);
        EXPECT_TRUE(
            orvane::testing::waitUntil([&] { return model->section.peek() == app::Section::events; }));
    }
    model->sse.stop();
    model->preview.stop();
    orvane::testing::spinFor(50ms);
}
