// The station section in the application window as the executable composes it, on the stand-in
// engine: the header's "Estação" tab routes to the station screen and its inspector, and each
// station tab is kept as a screenshot among the tests' pictures (support/Screenshots.h).

#include "local-engine/AppIdentity.h"
#include "shell/AppHeaderBar.h"
#include "shell/ContentRouter.h"
#include "shell/HeaderSectionTab.h"
#include "shell/MainWindow.h"
#include "station/SceneTab.h"
#include "station/SourceRow.h"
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
#include "widgets/PaintedText.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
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
    ASSERT_TRUE(waitUntil([&] { return model->link.connection.peek().isConnected(); }, 30s));
    ASSERT_TRUE(waitUntil(
        [&] { return !model->station.sources.peek().empty() && model->link.state.peek().has_value(); }, 10s));

    QTest::mouseClick(window->header()->tab(app::Section::station), Qt::LeftButton);
    // The cast gives null for other screens, so the wait ends only when the station screen is up
    // and the same cast below cannot be null.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<station::StationView*>(window->content()->screen()); }));
    auto* view = qobject_cast<station::StationView*>(window->content()->screen());
    ASSERT_TRUE(waitUntil([&] { return window->findChild<station::StationInspector*>() != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return view->findChild<station::SourcesTab*>()->rows().size() == 3; }));
    // A missing row, an empty value and the "Cena sem rótulo" placeholder all keep the wait going,
    // so the picture shows a scene with its label.
    ASSERT_TRUE(waitUntil([&] {
        auto* row = window->findChild<widgets::KeyValueRow*>("rowScene");
        return row && !row->value().isEmpty() && row->value() != "Cena sem rótulo";
    }));
    ASSERT_TRUE(orvane::testing::settle());
    window->grab().save(QString::fromStdString((folder / "station-sources.png").string()));

    QTest::mouseClick(view->tabButton(app::StationTab::scene), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->findChild<station::SceneTab*>() != nullptr; }));
    auto* scene = view->findChild<station::SceneTab*>();
    // The tab exists before its data does; loadedFor() has a value only later, and the picture
    // must not be taken before then.
    ASSERT_TRUE(waitUntil([&] { return scene->loadedFor().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QWidget*>("sceneDetail") != nullptr; }));
    ASSERT_TRUE(orvane::testing::settle());
    window->grab().save(QString::fromStdString((folder / "station-scene.png").string()));
    scene->timeCalibration()->setExpanded(true);
    // Without this scroll area the test goes on and the picture is taken unscrolled.
    if (auto* scroll = scene->findChild<QScrollArea*>("sceneScroll")) {
        // Multiplying first matters in integers: a maximum of 900 gives 600, while 2 / 3 on its
        // own would be 0. A maximum of 0 stays at the top.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() * 2 / 3);
    }
    ASSERT_TRUE(orvane::testing::settle());
    window->grab().save(QString::fromStdString((folder / "station-scene-lower.png").string()));

    QTest::mouseClick(view->tabButton(app::StationTab::validation), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->findChild<station::ValidationTab*>() != nullptr; }));
    auto* runs = view->findChild<station::ValidationTab*>();
    // Row 0 must exist before it is selected; the wait after the selection is for the run's title
    // to appear in the window.
    ASSERT_TRUE(waitUntil([&] { return runs->table()->rowCount() > 0; }));
    runs->table()->selectRow(0);
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QWidget*>("runTitle") != nullptr; }));
    ASSERT_TRUE(orvane::testing::settle());
    window->grab().save(QString::fromStdString((folder / "station-validation.png").string()));
}

namespace {

// The process's own identity, with the stamp of a real build: a version and a whole commit.
class ReleasedBuild final : public local_engine::IdentitySource {
public:
    std::optional<std::string> bundleIdentifier() const override { return own_.bundleIdentifier(); }
    std::optional<local_engine::InfoDictionary> infoDictionary() const override {
        // A process without a dictionary starts from an empty one, so the two stamps are there
        // either way; other keys keep their own values.
        local_engine::InfoDictionary info = own_.infoDictionary().value_or(local_engine::InfoDictionary{});
        info["CFBundleShortVersionString"] = local_engine::InfoValue{std::string("0.1.0")};
        info["QorBuildCommit"] =
            local_engine::InfoValue{std::string("f70a7ff640d6c8780959b4fd7e725cf02cd3a24c")};
        return info;
    }
    std::optional<std::string> environment(const std::string& name) const override {
        return own_.environment(name);
    }

private:
    local_engine::BundleIdentitySource own_;
};

// Holds a process-wide identity source for one scope. The destructor installs a fresh
// BundleIdentitySource, not the source that was set before, so these do not nest. It also runs
// when an ASSERT returns early from the test.
struct IdentityInUse {
    explicit IdentityInUse(std::shared_ptr<const local_engine::IdentitySource> source) {
        local_engine::AppIdentity::setSource(std::move(source));
    }
    ~IdentityInUse() {
        local_engine::AppIdentity::setSource(std::make_shared<local_engine::BundleIdentitySource>());
    }
};

} // namespace

TEST(StationWindow, AtTheSmallestWindowTheNamesAreWholeAndOnlyTheBuildLineGivesWay) {
    // Declared before the window, so the identity is set when the window is built and, as locals
    // are destroyed in reverse order, outlasts it.
    IdentityInUse identity(std::make_shared<ReleasedBuild>());
    orvane::testing::ApplicationWindow app;
    ASSERT_TRUE(app.open({1100, 700}));
    app::AppModel* model = &app.model();
    shell::MainWindow* window = &app.window();
    ASSERT_TRUE(waitUntil([&] { return model->link.connection.peek().isConnected(); }, 30s));
    ASSERT_TRUE(waitUntil([&] { return !model->station.sources.peek().empty(); }, 10s));
    window->resize(window->minimumSize());
    QTest::mouseClick(window->header()->tab(app::Section::station), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<station::StationView*>(window->content()->screen()); }));
    auto* view = qobject_cast<station::StationView*>(window->content()->screen());
    ASSERT_TRUE(waitUntil([&] { return view->findChild<station::SourcesTab*>()->rows().size() == 3; }));
    model->navigation.selectedSourceID.set(std::string("src_norte"));
    ASSERT_TRUE(orvane::testing::settle());
    // A window held wider than 1100 by its contents fails here, before the checks below could pass
    // on the extra room.
    ASSERT_LE(window->width(), 1100);

    auto* title = view->findChild<widgets::PaintedText*>("stationTitle");
    auto* subtitle = view->findChild<widgets::PaintedText*>("stationSubtitle");
    auto* version = view->findChild<widgets::PaintedText*>("versionLine");
    // findChild gives null for a name it does not find, so all three are checked before use.
    ASSERT_TRUE(title && subtitle && version);
    EXPECT_FALSE(title->isCut()) << title->displayedText().toStdString();
    EXPECT_EQ(subtitle->text(), QStringLiteral("Câmera Norte"));
    EXPECT_FALSE(subtitle->isCut()) << subtitle->displayedText().toStdString();
    // The commit is shown by its first 12 characters; the whole one is in the help.
    EXPECT_TRUE(version->text().endsWith(QStringLiteral(" · f70a7ff640d6"))) << version->text().toStdString();
    EXPECT_TRUE(version->toolTip().endsWith(QStringLiteral("f70a7ff640d6c8780959b4fd7e725cf02cd3a24c")));
    // Looked up by name under the view, then compared with the build line's actions: an action of
    // that name elsewhere would not pass.
    auto* copy = view->findChild<QAction*>("copyCommit");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(version->actions().contains(copy)) << "in the build line's own menu";
    copy->trigger();
    // Copying must give all 40 characters of the commit, not the 12 shown in the line.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("f70a7ff640d6c8780959b4fd7e725cf02cd3a24c"));
    // isCut() is not asked of this line, since it is the one that may be shortened; it must only
    // keep some width.
    EXPECT_GT(version->width(), 0) << "the build line keeps a place of its own";
    // The wait for three rows above keeps this loop from passing with nothing to check.
    for (station::SourceRow* row : view->findChildren<station::SourceRow*>()) {
        auto* name = row->findChild<widgets::PaintedText*>("sourceTitle");
        ASSERT_NE(name, nullptr);
        EXPECT_FALSE(name->isCut()) << name->displayedText().toStdString();
    }
    // A failed EXPECT does not stop the test, so the picture is still taken when a text was found
    // cut.
    window->grab().save(orvane::testing::picturesDir(QStringLiteral("station")) + "/station-smallest.png");
}
