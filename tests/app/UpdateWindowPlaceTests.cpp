// "Verificar atualização…" opens the "updates" window that the executable registers: the update
// window, built with a service of its own at each opening. The settings and update windows open
// centred on the main window and close on Esc and Ctrl+W.

#include "app-model/AppModel.h"
#include "app/AppScreens.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "local-engine/FakeIdleInhibitor.h"
#include "local-engine/UpdateService.h"
#include "platform/RecordingNotificationCenter.h"
#include "platform/RecordingSpeechSynthesizer.h"
#include "shell/ScreenRegistry.h"
#include "shell/WindowPlace.h"
#include "support/WaitUntil.h"
#include "updates/UpdateView.h"

#include <QKeySequence>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvane;

namespace {

// A model that reaches no engine (nothing listens on port 9) and never starts.
std::unique_ptr<app::AppModel> idleModel() {
    auto defaults = std::make_shared<connection::MemoryKeyValueStore>();
    auto store = std::make_unique<connection::ProcessorStore>(
        defaults, std::make_shared<connection::MemoryTokenStore>(), "http://127.0.0.1:9");
    app::AppModel::Services services{.defaults = defaults};
    services.idleInhibitor = std::make_shared<orvane::testing::FakeIdleInhibitor>();
    services.speech = std::make_shared<platform::RecordingSpeechSynthesizer>();
    services.notifications = std::make_shared<platform::RecordingNotificationCenter>();
    auto model = std::make_unique<app::AppModel>(std::move(store), std::move(services));
    model->started = true;
    return model;
}

} // namespace

TEST(UpdateWindowPlace, TheUpdatesIdentifierOpensTheUpdateWindowWithANewServiceEachTime) {
    std::unique_ptr<app::AppModel> owned = idleModel();
    app::AppModel& model = *owned;

    shell::ScreenRegistry screens;
    shell::WindowPlace windows(model.view());
    composition::registerScreens(screens, windows);
    ASSERT_TRUE(windows.hasFactory(shell::WindowPlace::updates));

    QPointer<updates::UpdateView> first =
        qobject_cast<updates::UpdateView*>(windows.open(shell::WindowPlace::updates));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Atualização");
    EXPECT_EQ(windows.open(shell::WindowPlace::updates), first.data()) << "one window while it is open";
    const std::weak_ptr<local_engine::UpdateService> service = first->updater();

    first->close();
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return first.isNull(); }));
    auto* second = qobject_cast<updates::UpdateView*>(windows.open(shell::WindowPlace::updates));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(service.expired()) << "a closed window's service goes with it once nothing runs";
    EXPECT_EQ(second->updater()->release.peek(), std::nullopt);
}

TEST(AuxiliaryWindows, OpenCentredOnTheMainWindowAndCloseOnEscAndCtrlW) {
    std::unique_ptr<app::AppModel> owned = idleModel();
    app::AppModel& model = *owned;

    shell::ScreenRegistry screens;
    shell::WindowPlace windows(model.view());
    composition::registerScreens(screens, windows);
    // A main window that the screen holds whole (the test screen is 800 px square): a window
    // centred on it then needs no move to stay on screen.
    QWidget main;
    main.setGeometry(60, 70, 700, 640);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const QRect room = main.screen()->availableGeometry();
    ASSERT_TRUE(room.contains(main.frameGeometry())) << "the test screen is too small";
    windows.setAnchor([&main] { return &main; });

    for (const char* identifier : {shell::WindowPlace::settings, shell::WindowPlace::updates}) {
        for (const QKeySequence& keys :
             {QKeySequence(Qt::Key_Escape), QKeySequence(QStringLiteral("Ctrl+W"))}) {
            SCOPED_TRACE(std::string(identifier) + " " + keys.toString().toStdString());
            QPointer<QWidget> window = windows.open(identifier);
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            const QPoint offset = window->frameGeometry().center() - main.frameGeometry().center();
            EXPECT_LE(offset.manhattanLength(), 4) << "centred on the main window";
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            QTest::keySequence(window, keys);
            EXPECT_TRUE(orvane::testing::waitUntil([&] { return window.isNull() || !window->isVisible(); }));
        }
    }

    // A main window partly off screen: the settings window stays on the screen whole.
    main.move(room.right() - main.width() / 3, room.bottom() - main.height() / 3);
    QWidget* settings = windows.open(shell::WindowPlace::settings);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    EXPECT_TRUE(room.contains(settings->frameGeometry()));
}
