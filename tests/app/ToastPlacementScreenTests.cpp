// Toasts over the screens as the executable composes them, at the smallest window and at a common
// one: wherever they stack, they cover none of the controls of the window they show in (the
// observe screen's top bar, the review player, the station's tabs and buttons, the camera wizard's
// fields and buttons, the settings fields and buttons).

#include "camera-wizard/CameraWizardSheet.h"
#include "settings/SettingsView.h"
#include "shell/AppHeaderBar.h"
#include "shell/ContentRouter.h"
#include "shell/HeaderSectionTab.h"
#include "shell/MainWindow.h"
#include "shell/NoticeToast.h"
#include "shell/NoticeToastLayer.h"
#include "shell/WindowPlace.h"
#include "support/ApplicationWindow.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <sstream>

using namespace orvane;
using namespace std::chrono_literals;
using notices::NoticeLevel;

namespace {

// Three errors, each long enough for the three lines a toast shows.
void postThreeErrors(app::AppModel& model, const std::string& where) {
    for (int i = 1; i <= 3; ++i) {
        model.notify("Erro " + std::to_string(i) + " em " + where +
                         ": o motor recusou o pedido e explicou por quê numa frase longa o bastante para "
                         "ocupar as três linhas que um aviso mostra.",
                     NoticeLevel::error);
    }
}

// The part of `widget` that the window shows, in the window's coordinates: its rectangle cut by
// every parent's (scroll areas hide what lies outside their viewport).
QRect shownRect(const QWidget* widget) {
    const QWidget* window = widget->window();
    QRect rect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    if (qobject_cast<const QCheckBox*>(widget) != nullptr) {
        rect.setWidth(std::min(rect.width(), widget->sizeHint().width()));
    }
    for (const QWidget* up = widget->parentWidget(); up != nullptr && up != window; up = up->parentWidget()) {
        rect &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    }
    return rect;
}

// Every control the window shows that a toast of `layer` covers, named for the failure message.
std::string coveredControls(const shell::NoticeToastLayer& layer) {
    QWidget* window = layer.window();
    std::vector<QRect> toasts;
    for (shell::NoticeToast* toast : layer.toasts()) {
        toasts.emplace_back(toast->mapTo(window, QPoint(0, 0)), toast->size());
    }
    std::ostringstream covered;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const bool control =
            (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
             qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
             qobject_cast<QSlider*>(widget) || qobject_cast<QTabBar*>(widget)) &&
            !qobject_cast<QScrollBar*>(widget);
        if (!control || !widget->isVisible() || layer.isAncestorOf(widget)) {
            continue;
        }
        const QRect shown = shownRect(widget);
        for (const QRect& toast : toasts) {
            if (!shown.isEmpty() && shown.intersects(toast)) {
                covered << widget->metaObject()->className() << " '" << widget->objectName().toStdString()
                        << "' at (" << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                        << shown.height() << "); ";
            }
        }
    }
    return covered.str();
}

shell::NoticeToastLayer* layerOf(QWidget* window) {
    for (auto* layer : window->findChildren<shell::NoticeToastLayer*>()) {
        if (!layer->toasts().empty()) {
            return layer;
        }
    }
    return nullptr;
}

// Posts three errors while `window` is the active one and checks where their toasts settle.
void expectToastsClearOfControls(app::AppModel& model, QWidget* window, const std::string& where) {
    model.clearNotices();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << where;
    postThreeErrors(model, where);
    shell::NoticeToastLayer* layer = nullptr;
    ASSERT_TRUE(orvane::testing::waitUntil([&] {
        layer = layerOf(window);
        return layer != nullptr && layer->toasts().size() == 3 && !layer->animating();
    })) << where;
    EXPECT_EQ(coveredControls(*layer), "") << where << " at " << window->width() << "x" << window->height();
    model.clearNotices();
}

} // namespace

TEST(ToastPlacementScreens, ToastsCoverNoControlOfTheScreenOrWindowTheyShowIn) {
    orvane::testing::ApplicationWindow app;
    ASSERT_TRUE(app.open({1100, 700}));
    app::AppModel& model = app.model();
    shell::MainWindow& window = app.window();
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] { return model.link.connection.peek().isConnected() && !model.catalog.events.peek().empty(); },
        30s));

    for (const QSize size : {QSize(1100, 700), QSize(1440, 900)}) {
        window.resize(size);
        model.navigation.section.set(app::Section::observe);
        ASSERT_TRUE(orvane::testing::waitUntil([&] {
            return window.findChild<QWidget*>("observeTopBar") &&
                   window.findChild<QWidget*>("observeTopBar")->isVisible();
        }));
        expectToastsClearOfControls(model, &window, "Observar");

        QTest::mouseClick(window.header()->tab(app::Section::station), Qt::LeftButton);
        ASSERT_TRUE(orvane::testing::waitUntil(
            [&] { return model.navigation.section.peek() == app::Section::station; }));
        ASSERT_TRUE(orvane::testing::settle());
        expectToastsClearOfControls(model, &window, "Estação");

        // The camera wizard, a dialog over the station where a camera is asked for, tested and saved.
        model.station.showCameraWizard.set(true);
        camera_wizard::CameraWizardSheet* wizard = nullptr;
        ASSERT_TRUE(orvane::testing::waitUntil([&] {
            wizard = window.findChild<camera_wizard::CameraWizardSheet*>();
            return wizard != nullptr && wizard->isVisible();
        }));
        expectToastsClearOfControls(model, wizard, "Adicionar câmera");
        model.station.showCameraWizard.set(false);
        ASSERT_TRUE(orvane::testing::waitUntil(
            [&] { return window.findChild<camera_wizard::CameraWizardSheet*>() == nullptr; }));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        // The review of the newest event, with its player.
        QTest::mouseClick(window.header()->tab(app::Section::events), Qt::LeftButton);
        QAbstractItemView* list = nullptr;
        ASSERT_TRUE(orvane::testing::waitUntil(
            [&] {
                list = window.findChild<QAbstractItemView*>("eventList");
                return list && list->isVisible() && list->model() && list->model()->rowCount() > 0;
            },
            20s));
        const QRect row = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        ASSERT_TRUE(
            orvane::testing::waitUntil([&] { return model.navigation.reviewEventID.peek().has_value(); }));
        orvane::testing::waitUntil(
            [&] { return model.review.playback.peek() && model.review.playback.peek()->frameImage.peek(); },
            15s);
        expectToastsClearOfControls(model, &window, "Revisão");
        model.closeReview();

        // The settings window on its storage tab, where a refused budget is mended.
        model.navigation.settingsTab.set(app::SettingsTab::storage);
        model.requestSettingsWindow();
        QWidget* settings = nullptr;
        ASSERT_TRUE(orvane::testing::waitUntil([&] {
            settings = app.application().windows().window(shell::WindowPlace::settings);
            return settings != nullptr && settings->isVisible();
        }));
        ASSERT_TRUE(orvane::testing::waitUntil(
            [&] { return model.settings.engineSettings.peek().has_value(); }, 30s));
        ASSERT_TRUE(orvane::testing::settle());
        expectToastsClearOfControls(model, settings, "Ajustes");
        settings->close();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
}
