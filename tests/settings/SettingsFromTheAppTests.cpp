// The settings window as the executable composes it: the header's gear brings it forward on "Geral"
// and it follows the tab other screens choose. Keeps screenshots of the window opened from the app.

#include "SettingsFixture.h"
#include "app/AppScreens.h"
#include "local-engine/FakeIdleInhibitor.h"
#include "settings/SettingsView.h"
#include "shell/AppHeaderBar.h"
#include "shell/MainWindow.h"
#include "shell/OrvaneApp.h"
#include "shell/WindowPlace.h"
#include "widgets/PlainSymbolButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace orvane::settings::testing {
namespace {

using namespace std::chrono_literals;
using orvane::testing::waitUntil;

// Alerts get -1, which is not the index of a button, and folder requests get nothing. Both return
// at once, so no modal box can hold up the test.
class NoDialogs final : public app::ModelDialogs {
public:
    int runAlert(const app::AlertRequest&) override { return -1; }
    std::optional<std::string> chooseFolder(const app::FolderRequest&) override { return std::nullopt; }
};

class SettingsFromTheApp : public SettingsFixture {
protected:
    // A model on the engine as the executable builds one, not yet started.
    void buildModel() {
        // The store gets the address of the fixture's engine, so the connect the application
        // starts later reaches that engine.
        auto store =
            std::make_unique<connection::ProcessorStore>(defaults, tokens, engine.origin().toStdString());
        app::AppModel::Services services{.defaults = defaults};
        services.idleInhibitor = std::make_shared<orvane::testing::FakeIdleInhibitor>();
        services.speech = speech;
        services.notifications = notificationCenter;
        // Unlike linkModel(), this leaves `started` alone, so the window's first appearance makes
        // the link itself.
        model = std::make_unique<app::AppModel>(std::move(store), std::move(services));
    }
};

TEST_F(SettingsFromTheApp, TheGearOpensTheWindowOnGeral) {
    buildModel();
    // Starts away from "Geral", so that finding `general` after the click proves the gear changed
    // the tab.
    model->navigation.settingsTab.set(app::SettingsTab::intelligence);
    {
        // The application works on the model by reference. The inner block ends it and its windows
        // while the model is still there.
        shell::OrvaneApp application(*model, platform::Clock::system(), std::make_shared<NoDialogs>());
        // Done before show(), so the windows opened later are built from the registered screens.
        // The cast to SettingsView below fails if the settings window is a placeholder.
        composition::registerScreens(application.screens(), application.windows());
        application.show();
        shell::MainWindow* window = application.mainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(waitUntil([&] { return model->link.connection.peek().isConnected(); }, 30s));

        auto* gear = window->header()->findChild<widgets::PlainSymbolButton*>("settingsButton");
        ASSERT_NE(gear, nullptr);
        QTest::mouseClick(gear, Qt::LeftButton);
        // The window is looked up again on each poll, because it may not exist until the click has
        // been handled.
        ASSERT_TRUE(waitUntil([&] {
            QWidget* opened = application.windows().window(shell::WindowPlace::settings);
            return opened != nullptr && opened->isVisible();
        }));
        auto* view = qobject_cast<SettingsView*>(application.windows().window(shell::WindowPlace::settings));
        ASSERT_NE(view, nullptr) << "the registered settings window, not the stand-in";
        EXPECT_EQ(model->navigation.settingsTab.peek(), app::SettingsTab::general);
        spin();
        EXPECT_EQ(view->tabs()->currentWidget(), view->page(app::SettingsTab::general));
        // The settings arrive separately from the connection, so the screenshot waits for them as
        // well as for the link.
        ASSERT_TRUE(waitUntil([&] { return model->settings.engineSettings.peek().has_value(); }, 30s));
        spin();
        saveShot(*view, "app-settings-general");

        // The status strip's "Gerenciar espaço" and the banners choose a tab the same way.
        model->navigation.settingsTab.set(app::SettingsTab::storage);
        // The window is already open, so this covers an existing view changing its page, where the
        // gear covered the first opening.
        model->requestSettingsWindow();
        spin();
        EXPECT_EQ(view->tabs()->currentWidget(), view->page(app::SettingsTab::storage));
        saveShot(*view, "app-settings-storage");
        view->close();
    }
    // The streams are stopped after the windows are gone, and settle() lets pending work end
    // before the fixture is torn down.
    model->sse.stop();
    model->preview.stop();
    orvane::testing::settle();
}

TEST_F(SettingsFromTheApp, AQuestionAskedFromTheSettingsWindowBelongsToIt) {
    buildModel();
    {
        // The application's own dialogs: the real message boxes.
        shell::OrvaneApp application(*model, platform::Clock::system());
        composition::registerScreens(application.screens(), application.windows());
        application.show();
        ASSERT_NE(application.mainWindow(), nullptr);
        model->requestSettingsWindow();
        QWidget* settingsWindow = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            settingsWindow = application.windows().window(shell::WindowPlace::settings);
            return settingsWindow != nullptr && settingsWindow->isVisible();
        }));
        settingsWindow->activateWindow();
        // The system activates windows asynchronously. The parent checked below depends on which
        // window is active, so the test waits for it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(settingsWindow));

        // The operator answers the question as soon as it shows.
        QPointer<QWidget> askedOver;
        // runAlert() does not return until the box is answered, so the answer has to come from a
        // timer that fires inside the box's own event loop.
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            // Ticks before the box appears find no modal message box and do nothing. The first one
            // that finds it stops the timer, so the question is answered once.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                askedOver = box->parentWidget();
                answer.stop();
                for (QAbstractButton* button : box->buttons()) {
                    // Chosen by its label, so the order in which the box returns its buttons does
                    // not matter.
                    if (button->text() == QStringLiteral("Cancelar")) {
                        button->click();
                    }
                }
            }
        });
        answer.start();
        app::AlertRequest alert;
        alert.message = "Remover este perfil?";
        alert.buttons = {"Remover Estação", "Cancelar"};
        // The result is an index into `alert.buttons`: "Remover Estação" is 0 and "Cancelar" is 1.
        EXPECT_EQ(model->dialogs->runAlert(alert), 1);
        EXPECT_EQ(askedOver, settingsWindow) << "not over the main window";
        EXPECT_TRUE(settingsWindow->isVisible());
        settingsWindow->close();
    }
    // The fixture's tear-down stops the streams and lets what is on its way end.
}

} // namespace
} // namespace orvane::settings::testing
