// A saved clip from the stand-in engine, all the way to the desktop: the engine's "clip" message
// arrives over the event stream, the notification goes to a real notification daemon with the
// event's keyframe as its picture, and a click on it comes back. Runs on a desktop of its own (see
// tests/platform/run-with-notification-daemon.sh, through which ctest starts this program) and
// leaves a screenshot among the tests' pictures for a person to look at.

#include "connection/APIClient.h"
#include "connection/AwaitTask.h"
#include "connection/SSEClient.h"
#include "notices/SavedClipAnnouncement.h"
#include "platform/FreedesktopNotificationCenter.h"
#include "platform/PrivateFolder.h"
#include "records/EventsPage.h"
#include "records/Source.h"
#include "records/StreamMessages.h"
#include "support/Screenshots.h"
#include "support/StandInEngine.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <QNetworkRequest>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

using namespace orvane;
namespace support = orvane::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> keyframeFiles(const std::string& eventID) {
    std::vector<fs::path> found;
    const std::string prefix = notices::SavedClipAnnouncement::pictureNamePrefix(eventID, "edge");
    for (const auto& entry : fs::directory_iterator(platform::PrivateFolder::root())) {
        if (entry.path().filename().string().starts_with(prefix)) {
            found.push_back(entry.path());
        }
    }
    return found;
}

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

TEST(DesktopNotification, ASavedClipShowsWithItsKeyframeAndAClickComesBack) {
    if (const char* why = std::getenv("ORVANE_NOTIFICATION_DAEMON_UNAVAILABLE")) {
        GTEST_SKIP() << "no desktop with a notification daemon: " << why;
    }
    support::StandInEngine engine;
    ASSERT_TRUE(engine.start()) << engine.failure().toStdString();

    const connection::EndpointGeneration generation{"prof_local", engine.origin().toStdString(), 1};
    auto api = std::make_shared<connection::APIClient>(engine.apiUrl(), std::nullopt, generation, false);

    // The newest event that has an "edge" keyframe, and the camera the engine captures from.
    const auto page = support::awaitTask(api->data("GET", "/events", {{"limit", "20"}, {"order", "desc"}}));
    ASSERT_TRUE(page.succeeded()) << page.errorText();
    const auto events =
        api->decode<records::EventsPage>(*page.value).items.value_or(std::vector<records::Event>{});
    std::optional<records::Event> event;
    for (const records::Event& candidate : events) {
        if (notices::SavedClipAnnouncement::chooseKeyframe(candidate) &&
            notices::SavedClipAnnouncement::chooseKeyframe(candidate)->name == "edge") {
            event = candidate;
            break;
        }
    }
    ASSERT_TRUE(event) << "the stand-in engine serves no event with an edge keyframe";
    const auto state = support::awaitTask(api->state());
    ASSERT_TRUE(state.succeeded()) << state.errorText();
    const auto sourcesBody = support::awaitTask(api->data("GET", "/sources"));
    ASSERT_TRUE(sourcesBody.succeeded()) << sourcesBody.errorText();
    std::optional<records::Source> active;
    for (const records::Source& source : api->decode<std::vector<records::Source>>(*sourcesBody.value)) {
        if (source.id == state.value->activeSourceId) {
            active = source;
        }
    }

    platform::FreedesktopNotificationCenter center;
    notices::EventNotifier notifier(center);
    support::awaitTask(notifier.requestAuthorizationIfNeeded());
    ASSERT_EQ(notifier.authorized(), std::optional<bool>(true));
    std::vector<std::string> revealed;
    const auto current = [&] { return generation; };
    notifier.setClickHandler(current, [&](const std::string& id) { revealed.push_back(id); });

    // The engine says the clip was saved; the stream brings it.
    std::shared_ptr<support::TaskOutcome<bool>> announced;
    bool streaming = false;
    connection::SSEClient stream;
    stream.makeRequest = [url = engine.apiUrl("/events/stream")] { return QNetworkRequest(url); };
    stream.onConnected = [&](bool connected) { streaming = connected; };
    stream.onMessage = [&](const QString& name, const QByteArray& data) {
        if (name != "clip" || announced) {
            return;
        }
        const auto envelope = api->decode<records::ClipEnvelope>(data);
        if (envelope.eventId != event->id || !envelope.clip || envelope.clip->state != "saved") {
            return;
        }
        notices::SavedClip clip{*envelope.eventId, api, event, std::nullopt};
        notices::SavedClipContext context{current, [&] { return active; }, [] { return false; }};
        announced = support::watch(notices::SavedClipAnnouncement::run(&notifier, std::move(clip), context));
    };
    stream.start();
    ASSERT_TRUE(support::waitUntil([&] { return streaming; }, 30s));
    const QByteArray message = R"({"event": "clip", "data": {"event_id": ")" +
                               QByteArray::fromStdString(event->id) +
                               R"(", "clip": {"state": "saved", "fidelity": "original"}}})";
    ASSERT_EQ(engine.request("POST", "/_test/emit", message).status, 200);
    ASSERT_TRUE(support::waitUntil([&] { return announced && announced->finished; }, 30s));
    stream.stop();
    ASSERT_EQ(announced->value, std::optional<bool>(true)) << announced->errorText();

    const notices::EventNotificationIdentity identity{event->id, generation};
    ASSERT_TRUE(center.serverID(identity.requestIdentifier()));
    const auto pictures = keyframeFiles(event->id);
    ASSERT_EQ(pictures.size(), 1u);

    // The daemon shows it in its own time; then what the screen shows is kept.
    ASSERT_TRUE(support::waitUntil([] { return runTool("dunstctl", {"count", "displayed"}) == "1"; }, 30s));
    const QString screenshot =
        orvane::testing::picturesDir(QStringLiteral("notices")) + "/desktop-notification.png";
    // Taken with Pillow's X grab on the interpreter the stand-in engine runs on. It is for a person
    // to look at: a screen that cannot be grabbed says so and fails nothing.
    const QString grab =
        QStringLiteral("import sys\nfrom PIL import ImageGrab\nImageGrab.grab().save(sys.argv[1])\n");
    fs::remove(screenshot.toStdString());
    runTool(QString::fromStdString(support::pythonPath()), {"-c", grab, screenshot});
    if (!fs::exists(screenshot.toStdString())) {
        std::cout << "no screenshot taken at " << screenshot.toStdString() << std::endl;
    }

    // A click on the notification runs its default action.
    runTool("dunstctl", {"action", "0"});
    ASSERT_TRUE(support::waitUntil([&] { return !revealed.empty(); }, 30s));
    EXPECT_EQ(revealed, std::vector<std::string>{event->id});

    // Once it is gone from the screen, its picture is gone from the disk.
    runTool("dunstctl", {"close-all"});
    EXPECT_TRUE(support::waitUntil([&] { return keyframeFiles(event->id).empty(); }, 30s));
}
