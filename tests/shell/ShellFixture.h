#pragma once
// What the tests of the model's views share: a model over in-memory preferences and tokens, a
// manual clock and stand-ins for the desktop (speech, notifications, the idle inhibitor, the
// operator's dialogs), a dark window with a content area to lay views over, and screenshots kept
// among the tests' pictures (shell/) for a person to look at.

#include "app-model/AppModel.h"
#include "app-model/ModelDialogs.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "local-engine/FakeIdleInhibitor.h"
#include "platform/Clock.h"
#include "platform/RecordingNotificationCenter.h"
#include "platform/RecordingSpeechSynthesizer.h"
#include "presentation/Theme.h"
#include "support/Screenshots.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace orvane::shell::fixtures {

inline const std::string localOrigin = "http://127.0.0.1:8765";

// Records the model's questions; alerts are dismissed and folder panels cancelled.
class RecordingDialogs final : public app::ModelDialogs {
public:
    std::vector<app::AlertRequest> alerts;
    std::vector<app::FolderRequest> folderRequests;

    int runAlert(const app::AlertRequest& alert) override {
        alerts.push_back(alert);
        return -1;
    }
    std::optional<std::string> chooseFolder(const app::FolderRequest& request) override {
        folderRequests.push_back(request);
        return std::nullopt;
    }
};

class ShellFixture : public ::testing::Test {
protected:
    ShellFixture() { build(); }

    // Rebuilds the model; `prepare` may add profiles and a selection to the store first.
    app::AppModel& build(const std::function<void(connection::ProcessorStore&)>& prepare = {}) {
        views.reset();
        model.reset();
        auto store = std::make_unique<connection::ProcessorStore>(defaults, tokens, localOrigin);
        if (prepare) {
            prepare(*store);
        }
        app::AppModel::Services services{.clock = &clock, .defaults = defaults};
        services.idleInhibitor = idleInhibitor;
        services.dialogs = dialogs;
        services.speech = speech;
        services.notifications = notificationCenter;
        model = std::make_unique<app::AppModel>(std::move(store), std::move(services));
        return *model;
    }

    // A shown dark window whose whole area is the content area; its "content" button lies under
    // whatever a test lays over the area and counts the clicks that reach it.
    QWidget& stage(QSize size = QSize(900, 560)) {
        views = std::make_unique<QWidget>();
        views->setObjectName("stage");
        views->setPalette(presentation::Theme::darkPalette());
        views->setAutoFillBackground(true);
        views->resize(size);
        content = new QPushButton(QStringLiteral("Conteúdo"), views.get());
        content->setObjectName("content");
        content->setGeometry(QRect(QPoint(0, 0), size));
        QObject::connect(content, &QPushButton::clicked, [this] { ++contentClicks; });
        views->installEventFilter(&pressesOnStage);
        views->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(views.get()));
        return *views;
    }

    // A click at `point` of the stage window, delivered the way the platform delivers it: to
    // whatever widget lies under the point.
    void clickStage(QPoint point) {
        QTest::mouseClick(views->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
        QApplication::processEvents();
    }

    // Lets queued refreshes run.
    static void settle() { EXPECT_TRUE(orvane::testing::settle()); }

    static void save(QWidget& widget, const std::string& name) {
        widget.grab().save(orvane::testing::picturesDir(QStringLiteral("shell")) + "/" +
                           QString::fromStdString(name) + ".png");
    }

    platform::ManualClock clock;
    std::shared_ptr<connection::MemoryKeyValueStore> defaults =
        std::make_shared<connection::MemoryKeyValueStore>();
    std::shared_ptr<connection::MemoryTokenStore> tokens = std::make_shared<connection::MemoryTokenStore>();
    std::shared_ptr<orvane::testing::FakeIdleInhibitor> idleInhibitor =
        std::make_shared<orvane::testing::FakeIdleInhibitor>();
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    std::shared_ptr<platform::RecordingSpeechSynthesizer> speech =
        std::make_shared<platform::RecordingSpeechSynthesizer>();
    std::shared_ptr<platform::RecordingNotificationCenter> notificationCenter =
        std::make_shared<platform::RecordingNotificationCenter>();
    std::unique_ptr<app::AppModel> model;
    // Counts the presses that reach the stage itself (that a view let through to its parent).
    struct PressCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress) {
                ++count;
            }
            return false;
        }
    } pressesOnStage;
    std::unique_ptr<QWidget> views;
    QPushButton* content = nullptr;
    int contentClicks = 0;
};

} // namespace orvane::shell::fixtures
