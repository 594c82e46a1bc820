// The review reached the way an operator reaches it: the whole window on the stand-in engine, the
// events section, a double click on an event of the catalog. Keeps a screenshot of the review screen
// with its inspector among the tests' pictures (screenshots/review-screen.png).

#include "review/ReviewInspector.h"
#include "review/ReviewView.h"
#include "review/ReviewWidgets.h"
#include "shell/AppHeaderBar.h"
#include "shell/ContentRouter.h"
#include "shell/HeaderSectionTab.h"
#include "shell/MainWindow.h"
#include "support/ApplicationWindow.h"
#include "support/Screenshots.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"
#include "widgets/Disclosure.h"
#include "widgets/PaintedText.h"

#include <QAbstractItemView>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using namespace orvane;
using namespace std::chrono_literals;

TEST(ReviewWindowScreen, ADoubleClickInTheCatalogOpensTheReviewWithItsInspector) {
    orvane::testing::ApplicationWindow app;
    ASSERT_TRUE(app.open({1500, 950}));
    app::AppModel* model = &app.model();
    shell::MainWindow* window = &app.window();
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] { return model->link.connection.peek().isConnected() && !model->catalog.events.peek().empty(); },
        30s));

    QTest::mouseClick(window->header()->tab(app::Section::events), Qt::LeftButton);
    QAbstractItemView* list = nullptr;
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] {
            list = window->findChild<QAbstractItemView*>("eventList");
            return list && list->isVisible() && list->model() && list->model()->rowCount() > 0;
        },
        20s));
    const QModelIndex first = list->model()->index(0, 0);
    const QRect row = list->visualRect(first);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());

    ASSERT_TRUE(
        orvane::testing::waitUntil([&] { return model->navigation.reviewEventID.peek().has_value(); }));
    const std::string id = *model->navigation.reviewEventID.peek();
    review::ReviewView* screen = nullptr;
    review::ReviewInspector* inspector = nullptr;
    ASSERT_TRUE(orvane::testing::waitUntil([&] {
        screen = qobject_cast<review::ReviewView*>(window->content()->screen());
        inspector = window->findChild<review::ReviewInspector*>();
        return screen && inspector;
    }));
    EXPECT_EQ(screen->eventID(), id);
    EXPECT_EQ(screen->findChild<widgets::PaintedText*>("reviewTitle")->text().toStdString(),
              records::eventName(*model->event(id)));
    // Its revisions, tracks and clip arrive; then the picture is taken.
    orvane::testing::waitUntil([&] { return model->catalog.reviewsByEvent.peek().count(id) > 0; }, 10s);
    orvane::testing::waitUntil(
        [&] { return model->review.playback.peek() && model->review.playback.peek()->frameImage.peek(); },
        15s);
    // A picture for a person to look at, once the screens show what the model holds.
    ASSERT_TRUE(orvane::testing::settle());

    const std::filesystem::path folder =
        orvane::testing::picturesDir(QStringLiteral("screenshots")).toStdString();
    EXPECT_TRUE(window->grab().save(QString::fromStdString((folder / "review-screen.png").string())));

    // The analysis done and the evidence of the primary object open: a second picture.
    auto* analyse = screen->findChild<QPushButton*>("analyse");
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return analyse->isEnabled(); }));
    QTest::mouseClick(analyse, Qt::LeftButton);
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] {
            auto found = model->catalog.jobsByEvent.peek().find(id);
            return found != model->catalog.jobsByEvent.peek().end() && found->second.state == "done";
        },
        30s));
    inspector->evidenceGroup()->setOpen(true);
    // As above, for the evidence opened.
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_TRUE(
        window->grab().save(QString::fromStdString((folder / "review-screen-analysis.png").string())));

    // Back to the events.
    QTest::mouseClick(screen->findChild<QPushButton*>("backToEvents"), Qt::LeftButton);
    EXPECT_TRUE(orvane::testing::waitUntil([&] {
        return !model->navigation.reviewEventID.peek() &&
               model->navigation.section.peek() == app::Section::events;
    }));
}
