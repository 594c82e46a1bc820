// A clip notification of the model on a real notification daemon, and a click on it: the model
// shows the events section and the event's review. Runs on a desktop of its own (see
// tests/platform/run-with-notification-daemon.sh, through which ctest starts this program).

#include "app-model/AppModel.h"
#include "connection/AwaitTask.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "notices/EventNotificationIdentity.h"
#include "notices/SavedClipAnnouncement.h"
#include "platform/FreedesktopNotificationCenter.h"
#include "platform/RecordingSpeechSynthesizer.h"
#include "records/Equality.h"
#include "records/EventsPage.h"
#include "support/StandInEngine.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace orvane;
namespace support = orvane::testing;
using namespace std::chrono_literals;

namespace {

// What the tool printed, trimmed; nothing when it did not end in time.
QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(15000)) {
        process.kill();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(DesktopClick, AClickOnTheModelsNotificationOpensTheEventsReview) {
    if (const char* why = std::getenv("ORVANE_NOTIFICATION_DAEMON_UNAVAILABLE")) {
        GTEST_SKIP() << "no desktop with a notification daemon: " << why;
    }
    support::StandInEngine engine;
    ASSERT_TRUE(engine.start()) << engine.failure().toStdString();

    // The engine on this computer is the stand-in.
    auto defaults = std::make_shared<connection::MemoryKeyValueStore>();
    auto store = std::make_unique<connection::ProcessorStore>(
        defaults, std::make_shared<connection::MemoryTokenStore>(), engine.origin().toStdString());
    auto center = std::make_shared<platform::FreedesktopNotificationCenter>();
    app::AppModel::Services services{.defaults = defaults};
    services.speech = std::make_shared<platform::RecordingSpeechSynthesizer>();
    services.notifications = center;
    app::AppModel model(std::move(store), std::move(services));
    int windowsOpened = 0;
    model.openMainWindow = [&] { ++windowsOpened; };

    const auto page = support::awaitTask(model.link.api.peek()->events(std::nullopt, 20, 0));
    ASSERT_TRUE(page.succeeded()) << page.errorText();
    std::optional<records::Event> event;
    for (const records::Event& candidate : page.value->items.value_or(std::vector<records::Event>{})) {
        const auto chosen = notices::SavedClipAnnouncement::chooseKeyframe(candidate);
        if (chosen && chosen->name) {
            event = candidate;
            break;
        }
    }
    ASSERT_TRUE(event) << "the stand-in engine serves no event with a keyframe";
    model.catalog.events.set(page.value->items.value_or(std::vector<records::Event>{}));

    support::awaitTask(model.notifier.requestAuthorizationIfNeeded());
    ASSERT_EQ(model.notifier.authorized(), std::optional<bool>(true));

    model.announceSavedClip(event->id);
    const std::string request =
        notices::EventNotificationIdentity{event->id, model.epochs.current}.requestIdentifier();
    ASSERT_TRUE(support::waitUntil([&] { return center->serverID(request).has_value(); }, 30s));

    // The notification daemon shows the notification in its own time; its action is invoked once
    // the daemon counts it as displayed.
    ASSERT_TRUE(support::waitUntil([] { return runTool("dunstctl", {"count", "displayed"}) == "1"; }, 30s));
    runTool("dunstctl", {"action", "0"});
    ASSERT_TRUE(support::waitUntil([&] { return model.navigation.reviewEventID.peek().has_value(); }, 30s));
    EXPECT_EQ(windowsOpened, 1);
    EXPECT_EQ(model.navigation.section.peek(), app::Section::events);
    EXPECT_EQ(model.navigation.selection.peek(), app::Selection::event(event->id));
    EXPECT_EQ(model.navigation.reviewEventID.peek(), std::optional<std::string>(event->id));
}
