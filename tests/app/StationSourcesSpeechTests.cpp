// The station's source list with Qt's bridge to the accessibility bus on: a camera saved from the
// wizard joins the list without the other rows being made anew, so that a screen reader hears the
// new row, the one the selection left, and the outcome, not a flood of rows that did not change.

#include "app-model/AppModel.h"
#include "app-model/CameraWizardDraft.h"
#include "shell/AppHeaderBar.h"
#include "shell/HeaderSectionTab.h"
#include "shell/MainWindow.h"
#include "station/SourceRow.h"
#include "station/SourcesTab.h"
#include "station/StationView.h"
#include "support/AccessibilityEvents.h"
#include "support/ApplicationWindow.h"
#include "support/WaitUntil.h"

#include <QTest>
#include <gtest/gtest.h>
#include <set>

using namespace orvane;
using namespace std::chrono_literals;
using orvane::testing::AccessibilityEvents;
using orvane::testing::waitUntil;

namespace {

// The source whose row `object` is, or is part of; none for anything else.
std::optional<std::string> rowOf(QObject* object) {
    for (QObject* at = object; at != nullptr; at = at->parent()) {
        if (auto* row = qobject_cast<station::SourceRow*>(at)) {
            return row->sourceID();
        }
    }
    return std::nullopt;
}

TEST(StationSourcesSpeech, ASavedCameraMakesAnewOnlyTheRowsThatChanged) {
    if (const char* reason = std::getenv("ORVANE_DISPLAY_UNAVAILABLE")) {
        GTEST_SKIP() << reason;
    }
    ASSERT_TRUE(waitUntil([] { return AccessibilityEvents::bridgeActive(); }, 20s));
    orvane::testing::ApplicationWindow app;
    ASSERT_TRUE(app.open({1440, 900}));
    app::AppModel& model = app.model();
    shell::MainWindow& window = app.window();
    ASSERT_TRUE(waitUntil([&] { return model.link.connection.peek().isConnected(); }, 30s));
    ASSERT_TRUE(waitUntil([&] { return model.station.sources.peek().size() >= 2; }, 10s));
    QTest::mouseClick(window.header()->tab(app::Section::station), Qt::LeftButton);
    station::SourcesTab* list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        list = window.findChild<station::SourcesTab*>();
        return list != nullptr && list->rows().size() == model.station.sources.peek().size();
    }));
    const std::string before = model.station.sources.peek().front().id;
    model.navigation.selectedSourceID.set(before);
    ASSERT_TRUE(waitUntil([&] { return list->rows().front()->selected(); }));
    ASSERT_TRUE(orvane::testing::settle());

    AccessibilityEvents events;
    app::CameraWizardDraft draft;
    draft.kind = app::WizardSourceKind::network;
    draft.url = "rtsp://192.168.0.40:554/stream1";
    draft.name = "Céu de teste";
    std::optional<std::optional<std::string>> answer;
    model.addSource(draft, [&](std::optional<std::string> failure) { answer = std::move(failure); });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 20s));
    ASSERT_EQ(*answer, std::nullopt);
    const std::optional<std::string> created = model.navigation.selectedSourceID.peek();
    ASSERT_TRUE(created && *created != before);
    ASSERT_TRUE(waitUntil([&] { return list->rows().size() == model.station.sources.peek().size(); }));
    ASSERT_TRUE(orvane::testing::settle());

    // Only the new row and the one the selection left tell of anything.
    std::set<std::string> told;
    for (const AccessibilityEvents::Event& event : events.events()) {
        if (const std::optional<std::string> row = rowOf(event.object.data())) {
            told.insert(*row);
        }
    }
    EXPECT_EQ(told, (std::set<std::string>{before, *created}));
}

} // namespace
