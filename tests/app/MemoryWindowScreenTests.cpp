// The memory section of the whole application window on the stand-in engine: the header's memory
// tab shows the scene memory screen with its inspector. Keeps a screenshot under the build folder
// (tests/app/screens/memory-window.png) for a person to look at.

#include "app-model/AppModel.h"
#include "app/AppScreens.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "local-engine/FakeIdleInhibitor.h"
#include "memory/MemoryInspector.h"
#include "memory/MemoryView.h"
#include "platform/RecordingNotificationCenter.h"
#include "platform/RecordingSpeechSynthesizer.h"
#include "presentation/Theme.h"
#include "shell/AppHeaderBar.h"
#include "shell/ContentRouter.h"
#include "shell/HeaderSectionTab.h"
#include "shell/MainWindow.h"
#include "shell/OrvaneApp.h"
#include "shell/Typography.h"
#include "support/StandInEngine.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

class NoQuestions final : public app::ModelDialogs {
public:
    int runAlert(const app::AlertRequest&) override { return -1; }
    std::optional<std::string> chooseFolder(const app::FolderRequest&) override { return std::nullopt; }
};

} // namespace

TEST(MemoryWindowScreen, TheMemoryTabShowsTheSceneMemoryWithItsInspector) {
    // The application's look, as the executable sets it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(presentation::Theme::darkPalette());
    shell::Typography::ensureLoaded();
    QApplication::setFont(shell::Typography::body());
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

    {
        shell::OrvaneApp application(*model, platform::Clock::system(), std::make_shared<NoQuestions>());
        composition::registerScreens(application.screens(), application.windows());
        application.show();
        shell::MainWindow* window = application.mainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(orvane::testing::waitUntil(
            [&] { return model->connection.peek().isConnected() && !model->sources.peek().empty(); }, 30s));

        QTest::mouseClick(window->header()->tab(app::Section::memory), Qt::LeftButton);
        ASSERT_TRUE(
            orvane::testing::waitUntil([&] { return model->section.peek() == app::Section::memory; }));
        memory::MemoryView* screen = nullptr;
        ASSERT_TRUE(orvane::testing::waitUntil([&] {
            screen = qobject_cast<memory::MemoryView*>(window->content()->screen());
            return screen != nullptr;
        })) << "the memory route shows the memory screen";
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return !model->patterns.peek().empty(); }, 30s))
            << "showing the screen loads the memory";
        ASSERT_TRUE(orvane::testing::waitUntil(
            [&] { return window->findChild<memory::MemoryInspector*>() != nullptr; }, 10s));
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return screen->rulesTable()->model()->rowCount() > 0; }))
            << "the table shows the loaded rules";
        screen->rulesTable()->selectRow(0);
        ASSERT_TRUE(model->selectedPatternID.peek().has_value());
        orvane::testing::spinFor(300ms);

        const std::filesystem::path folder =
            std::filesystem::path(orvane::testing::buildDir()) / "tests" / "app" / "screens";
        std::filesystem::create_directories(folder);
        window->grab().save(QString::fromStdString((folder / "memory-window.png").string()));
    }
    model->sse.stop();
    model->preview.stop();
    orvane::testing::spinFor(50ms);
}
