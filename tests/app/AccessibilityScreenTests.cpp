// What a screen reader reads of the whole application window on the stand-in engine: on each
// screen (Observar, Eventos, a review, Aprendizado, Estação) and in each tab of the settings window,
// every text the window shows is said by some accessible object, no object is named by an icon-font
// symbol, no button goes without a name and every control is reached with Tab.

#include "app-model/AppModel.h"
#include "camera-wizard/CameraWizardSheet.h"
#include "camera-wizard/WizardFlow.h"
#include "events/EventCatalogColumns.h"
#include "regions/RegionEditorPanel.h"
#include "review/ReviewView.h"
#include "settings/SettingsView.h"
#include "shell/AppHeaderBar.h"
#include "shell/ContentRouter.h"
#include "shell/HeaderSectionTab.h"
#include "shell/MainWindow.h"
#include "shell/WindowPlace.h"
#include "support/AccessibleTree.h"
#include "support/ApplicationWindow.h"
#include "support/TabWalk.h"
#include "support/WaitUntil.h"
#include "widgets/PaintedText.h"
#include "widgets/PlainSymbolButton.h"
#include "widgets/ReadingOrder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// What a screen reader misses on `root`: shown texts it never says, objects named by an icon-font
// symbol, unnamed buttons and unnamed objects that take the focus.
void expectReadable(QWidget* root, const char* screen) {
    SCOPED_TRACE(screen);
    const QStringList shown = orvane::testing::shownTexts(root);
    EXPECT_GT(shown.size(), 5) << "the screen shows its texts";
    EXPECT_EQ(orvane::testing::unheardTexts(root).join(" | ").toStdString(), "") << "shown, never said";
    EXPECT_EQ(orvane::testing::symbolNames(root).join(" | ").toStdString(), "") << "named by a symbol";
    EXPECT_EQ(orvane::testing::unnamedControls(root).join(" | ").toStdString(), "")
        << "a button without a name";
    EXPECT_EQ(orvane::testing::unnamedFocusables(root).join(" | ").toStdString(), "")
        << "takes the focus without a name";
    EXPECT_EQ(orvane::testing::unlabelledFields(root).join(" | ").toStdString(), "")
        << "a field without its label";
    EXPECT_EQ(orvane::testing::alikeControls(root).join(" | ").toStdString(), "") << "controls said alike";
}

// Tab goes through `root` (from its first stop) in reading order.
void expectReadingOrder(QWidget* root, const char* where) {
    SCOPED_TRACE(where);
    QWidget* window = root->window();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QList<QWidget*> stops = widgets::ReadingOrder::of(root);
    const auto first =
        std::find_if(stops.begin(), stops.end(), [](QWidget* stop) { return stop->isVisible(); });
    ASSERT_NE(first, stops.end()) << "a Tab stop";
    const std::vector<QWidget*> walked = orvane::testing::tabWalk(root, *first);
    EXPECT_GT(walked.size(), 1u);
    EXPECT_EQ(orvane::testing::readingOrderFaults(walked).join(" | ").toStdString(), "")
        << "Tab against reading order";
}

void showSection(orvane::testing::ApplicationWindow& app, app::Section section) {
    QTest::mouseClick(app.window().header()->tab(section), Qt::LeftButton);
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return app.model().navigation.section.peek() == section; }));
}

} // namespace

TEST(AccessibilityScreen, EveryScreenSaysWhatItShows) {
    orvane::testing::ApplicationWindow app;
    ASSERT_TRUE(app.open({1440, 900}));
    app::AppModel* model = &app.model();
    shell::MainWindow* window = &app.window();
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] { return model->link.connection.peek().isConnected() && !model->catalog.events.peek().empty(); },
        30s));

    // Observar, once the live readouts and the newest events are in.
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] { return !window->findChildren<QAbstractButton*>("eventRow").isEmpty(); }, 20s));
    expectReadable(window, "Observar");
    expectReadingOrder(window, "Observar");
    const auto nodes = orvane::testing::accessibleNodes(window);
    EXPECT_TRUE(orvane::testing::isSaid(nodes, QStringLiteral("Ajustes"))) << "the gear is named";
    EXPECT_TRUE(orvane::testing::isSaid(nodes, QStringLiteral("Histórico de mensagens")) ||
                orvane::testing::isSaid(nodes, QStringLiteral("mensage")))
        << "the bell is named";

    // The region editor, over the live picture.
    model->beginRegionEdit();
    regions::RegionEditorPanel* regionPanel = nullptr;
    ASSERT_TRUE(orvane::testing::waitUntil([&] {
        regionPanel = window->findChild<regions::RegionEditorPanel*>();
        return regionPanel && regionPanel->isVisible();
    }));
    expectReadable(window, "editor de regiões"); // its panel and its input layer over the picture
    expectReadingOrder(regionPanel, "editor de regiões");
    model->forceEndRegionEdit();
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return !model->regionEditor.regionEditing.peek(); }));

    // The camera wizard, its first two steps.
    QTest::mouseClick(window->findChild<QAbstractButton*>("addCamera"), Qt::LeftButton);
    camera_wizard::CameraWizardSheet* wizard = nullptr;
    ASSERT_TRUE(orvane::testing::waitUntil([&] {
        wizard = window->findChild<camera_wizard::CameraWizardSheet*>();
        return wizard && wizard->isVisible();
    }));
    wizard->refreshNow();
    expectReadable(wizard, "assistente: origem");
    expectReadingOrder(wizard, "assistente: origem");
    wizard->flow().select(app::WizardSourceKind::network);
    wizard->flow().proceed();
    wizard->refreshNow();
    expectReadable(wizard, "assistente: conexão");
    expectReadingOrder(wizard, "assistente: conexão");
    // A file's connection step: its path and capture start fields, each tied to its title.
    wizard->flow().back();
    wizard->flow().select(app::WizardSourceKind::file);
    wizard->flow().proceed();
    wizard->refreshNow();
    expectReadable(wizard, "assistente: arquivo");
    wizard->reject();
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return !model->station.showCameraWizard.peek(); }));

    // Eventos: the title, the counts line and the column headers.
    showSection(app, app::Section::events);
    QAbstractItemView* list = nullptr;
    ASSERT_TRUE(orvane::testing::waitUntil([&] {
        list = window->findChild<QAbstractItemView*>("eventList");
        return list && list->isVisible() && list->model() && list->model()->rowCount() > 0;
    }));
    auto* count = window->findChild<widgets::PaintedText*>("countText");
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return count == nullptr || !count->text().isEmpty(); }));
    expectReadable(window, "Eventos");
    expectReadingOrder(window, "Eventos");
    const auto events = orvane::testing::accessibleNodes(window);
    for (const QString& column : events::EventCatalogColumns::titles()) {
        EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const auto& node) {
            return node.role == QAccessible::ColumnHeader && node.name == column;
        })) << column.toStdString();
    }

    // A review, opened with a double click on the first row.
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] { return qobject_cast<review::ReviewView*>(window->content()->screen()) != nullptr; }));
    const std::string id = *model->navigation.reviewEventID.peek();
    orvane::testing::waitUntil([&] { return model->catalog.reviewsByEvent.peek().count(id) > 0; }, 10s);
    expectReadable(window, "revisão");
    expectReadingOrder(window, "revisão");

    showSection(app, app::Section::memory);
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return !model->memory.patterns.peek().empty(); }));
    expectReadable(window, "Aprendizado");
    expectReadingOrder(window, "Aprendizado");

    showSection(app, app::Section::station);
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return !model->station.sources.peek().empty(); }));
    expectReadable(window, "Estação");
    expectReadingOrder(window, "Estação");

    // The settings window, each of its tabs.
    QTest::mouseClick(window->header()->findChild<widgets::PlainSymbolButton*>("settingsButton"),
                      Qt::LeftButton);
    settings::SettingsView* view = nullptr;
    ASSERT_TRUE(orvane::testing::waitUntil([&] {
        view = qobject_cast<settings::SettingsView*>(
            app.application().windows().window(shell::WindowPlace::settings));
        return view && view->isVisible();
    }));
    ASSERT_TRUE(
        orvane::testing::waitUntil([&] { return model->settings.engineSettings.peek().has_value(); }));
    for (int i = 0; i < view->tabs()->count(); ++i) {
        view->tabs()->setCurrentIndex(i);
        QCoreApplication::processEvents();
        expectReadable(view, view->tabs()->tabText(i).toStdString().c_str());
        expectReadingOrder(view, view->tabs()->tabText(i).toStdString().c_str());
    }
    // Back on Observar (its screen made again, after the inspector): Tab goes through the header,
    // then the screen, then the inspector, and back to the header.
    view->close();
    showSection(app, app::Section::observe);
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return window->inspectorColumn()->width() > 0; }));
    {
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* regions[] = {window->header(), window->findChild<QWidget*>("contentArea"),
                              window->inspectorColumn()};
        const auto regionOf = [&](QWidget* widget) {
            for (int i = 0; i < 3; ++i) {
                if (widget && regions[i]->isAncestorOf(widget)) {
                    return i;
                }
            }
            return -1;
        };
        window->header()->tab(app::Section::observe)->setFocus(Qt::TabFocusReason);
        std::vector<int> visited;
        for (int press = 0; press < 200 && (visited.empty() || visited.back() != 0 || visited.size() < 3);
             ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const int region = regionOf(QApplication::focusWidget());
            if (visited.empty() || visited.back() != region) {
                visited.push_back(region);
            }
        }
        EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 0})) << "header, screen, inspector, header";
    }
}
