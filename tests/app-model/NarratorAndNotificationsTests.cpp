/*
 * Runs the model against a scripted engine to check when the narrator may speak, what a saved
 * clip's notification contains and what a click on it does. Announcing a clip fetches its keyframe
 * over HTTP and then adds a request to the fake notification center; clicking that request leads
 * back into the model's navigation. Each request identifier is built from the event's id and the
 * connection epoch, which ties a notification to the connection that produced it. Permission has
 * to be granted through allow() before an announcement can start.
 */
#include "ModelFixture.h"
#include "connection/AwaitTask.h"
#include "presentation/Labels.h"
#include "records/Equality.h"
#include "records/Source.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <filesystem>

using namespace orvane::app;
using namespace orvane::app::testing;
using orvane::platform::NotificationRequest;
using orvane::records::EngineSettings;
using orvane::records::Event;
using orvane::records::Source;
using orvane::testing::awaitTask;
using orvane::testing::RecordedRequest;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;
using orvane::testing::spinFor;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// Gives the three ways a mode can be unset or set: withAlerts false leaves out the whole section
// and ignores mode, while a nullopt mode keeps the section without a value.
std::optional<EngineSettings> narratorMode(std::optional<std::string> mode, bool withAlerts = true) {
    EngineSettings settings;
    if (withAlerts) {
        settings.alerts = orvane::records::AlertSettings{};
        settings.alerts->narrator = std::move(mode);
    }
    return settings;
}

// The fields feed different checks: the label and the qualification kind become the notification's
// title and body, the keyframe names decide which image is fetched, and the review classification
// seeds the draft opened by a click.
Event loadedEvent(const std::string& id) {
    Event event;
    event.id = id;
    event.label = "Luz em movimento";
    event.keyframes = std::vector<orvane::records::Keyframe>{{"before", 1.0}, {"edge", 2.0}};
    event.qualification = orvane::records::Qualification{};
    event.qualification->kind = "moving";
    event.review = orvane::records::ReviewRevision{};
    event.review->classification = "aeronave";
    return event;
}

// A model connected (as far as these operations care) to a scripted engine that serves keyframes
// and one event.
class ModelNotifications : public ModelFixture {
protected:
    void SetUp() override {
        // The server starts before the model is built because the profile's address comes from
        // server.origin().
        server.start();
        server.setHandler([](const RecordedRequest& request) {
            if (request.path.startsWith("/api/v1/events/") && request.path.endsWith(".jpg")) {
                // The explicit length of 13 covers the four leading bytes and the nine characters
                // after them.
                return ScriptedResponse::http(200, QByteArray("\xFF\xD8\xFF\xE0 keyframe", 13), "image/jpeg");
            }
            if (request.path == "/api/v1/events/ev-9") {
                return ScriptedResponse::json(200, R"({"id": "ev-9", "label": "Lido do motor"})");
            }
            return ScriptedResponse::json(404, R"({"error": {"code": "not_found", "message": "Não há."}})");
        });
        build([this](orvane::connection::ProcessorStore& store) {
            store.upsert(remote("prof_engine", server.origin().toStdString()));
            store.select("prof_engine");
        });
        Source camera;
        camera.id = "cam1";
        camera.label = "Jardim";
        model->station.sources.set({camera});
        // The camera name in a notification's body comes from the active source, so cam1 must be
        // both listed and active for "Jardim" to appear.
        model->link.state.set(engineState("cam1"));
    }

    void allow() {
        awaitTask(model->notifier.requestAuthorizationIfNeeded());
        ASSERT_EQ(model->notifier.authorized(), std::optional<bool>(true));
    }

    // Waits for the center to hold something, not for one more request, so it suits the first
    // announcement of a test; a second call could return the earlier request. The reference points
    // into the center's list and should be read before more is added.
    const NotificationRequest& announced(const std::string& id) {
        model->announceSavedClip(id);
        EXPECT_TRUE(waitUntil([&] { return !notificationCenter->added.empty(); }));
        return notificationCenter->added.back();
    }

    // Depends on the epoch at the time of the call, so a test that changes the epoch must take the
    // identifier first.
    std::string requestFor(const std::string& id) const {
        return orvane::notices::EventNotificationIdentity{id, model->epochs.current}.requestIdentifier();
    }

    ScriptedHttpServer server;
};

} // namespace

TEST_F(ModelNotifications, TheNarratorSpeaksOnlyInTheExactVoiceMode) {
    // The mode must equal "voice" exactly. Absence at any level, from no settings to no mode,
    // counts as not voice, and so does a capital letter.
    const struct {
        const char* what;
        std::optional<EngineSettings> settings;
        bool voice;
    } cases[] = {
        {"no settings read", std::nullopt, false},
        {"no alerts section", narratorMode(std::nullopt, false), false},
        {"no narrator mode", narratorMode(std::nullopt), false},
        {"another mode", narratorMode("texto"), false},
        {"another case", narratorMode("Voice"), false},
        {"voice", narratorMode("voice"), true},
    };
    for (const auto& c : cases) {
        model->settings.engineSettings.set(c.settings);
        EXPECT_EQ(model->narratorIsVoice(), c.voice) << c.what;
    }
}

TEST_F(ModelNotifications, LeavingVoiceModeStopsTheNarratorAtOnce) {
    model->settings.engineSettings.set(narratorMode("voice"));
    // The spaces around the text are trimmed before it reaches the speech engine.
    model->narratorSpeaker.speak(" Luz ao norte. ");
    ASSERT_EQ(speech->spoken.size(), 1u);
    EXPECT_EQ(speech->spoken[0].text, "Luz ao norte.");
    model->stopNarratorUnlessVoice();
    EXPECT_EQ(speech->stops, 0u);

    // Changing the setting does not by itself get checked here; the stop comes from the next call,
    // which finds speech under way and a mode other than voice.
    model->settings.engineSettings.set(narratorMode("texto"));
    model->stopNarratorUnlessVoice();
    EXPECT_EQ(speech->stops, 1u);
    // Nothing is being spoken any more: nothing to stop.
    model->stopNarratorUnlessVoice();
    EXPECT_EQ(speech->stops, 1u);
}

TEST_F(ModelNotifications, ASavedClipIsAnnouncedWithItsKeyframeAndTheActiveCamera) {
    allow();
    model->catalog.events.set({loadedEvent("ev-1")});
    model->setSound(true);
    const NotificationRequest& request = announced("ev-1");

    // One request is the whole traffic: the event is already loaded, so only its image is fetched.
    // Of the two keyframes, "before" and "edge", the second is the one used.
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].path, "/api/v1/events/ev-1/keyframes/edge.jpg");
    EXPECT_EQ(request.title, "Clipe salvo: Luz em movimento");
    EXPECT_EQ(request.body,
              orvane::presentation::Labels::qualificationKind(std::string("moving")) + " \u2022 Jardim");
    EXPECT_TRUE(request.sound);
    EXPECT_EQ(request.identifier, requestFor("ev-1"));
    EXPECT_EQ(request.threadIdentifier, "orvane.events-cHJvZl9lbmdpbmU");
    ASSERT_TRUE(request.attachment);
    EXPECT_TRUE(std::filesystem::exists(request.attachment->file));
}

TEST_F(ModelNotifications, NothingStartsWhileNotificationsAreOffOrNotAllowed) {
    model->catalog.events.set({loadedEvent("ev-1")});
    // Covers the two gates separately: here permission is still unknown, and below it is granted
    // but the preference is off.
    model->announceSavedClip("ev-1"); // permission not asked yet
    allow();
    model->setNotificationsEnabled(false);
    model->announceSavedClip("ev-1");
    // Lets pending work run first, since an announcement wrongly started would reach the server or
    // the center a little later and the checks would pass too early.
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << "nothing on its way";
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(notificationCenter->added.empty());
}

TEST_F(ModelNotifications, AClickOpensTheEventsSectionAndTheReview) {
    allow();
    model->catalog.events.set({loadedEvent("ev-1")});
    int windowsOpened = 0;
    model->openMainWindow = [&] { ++windowsOpened; };
    announced("ev-1");

    // The click opens the review and creates its draft from the event's own review, which is why
    // the draft starts as "aeronave".
    ASSERT_TRUE(notificationCenter->click(requestFor("ev-1")));
    EXPECT_EQ(windowsOpened, 1);
    EXPECT_EQ(model->navigation.section.peek(), Section::events);
    EXPECT_EQ(model->navigation.selection.peek(), Selection::event("ev-1"));
    EXPECT_EQ(model->navigation.reviewEventID.peek(), std::optional<std::string>("ev-1"));
    ASSERT_TRUE(model->review.reviewDrafts.peek().contains("ev-1"));
    EXPECT_EQ(model->review.reviewDrafts.peek().at("ev-1").classification, "aeronave");
}

TEST_F(ModelNotifications, AClickOnAnEventNotLoadedSelectsItAndReadsItFromTheEngine) {
    allow();
    // This event is not in the catalog, so the title falls back to its id.
    announced("ev-9");
    EXPECT_EQ(notificationCenter->added.back().title, "Clipe salvo: ev-9");

    ASSERT_TRUE(notificationCenter->click(requestFor("ev-9")));
    EXPECT_EQ(model->navigation.section.peek(), Section::events);
    EXPECT_EQ(model->navigation.selection.peek(), Selection::event("ev-9"));
    EXPECT_FALSE(model->navigation.reviewEventID.peek());
    // The click returns before the engine's answer arrives. The selection is set at once, and the
    // late answer fills in the event without opening the review.
    ASSERT_TRUE(waitUntil([&] { return model->event("ev-9").has_value(); }));
    EXPECT_EQ(model->event("ev-9")->label, std::optional<std::string>("Lido do motor"));
    EXPECT_FALSE(model->navigation.reviewEventID.peek());
}

TEST_F(ModelNotifications, AClickOfAnEarlierConnectionDoesNothing) {
    allow();
    model->catalog.events.set({loadedEvent("ev-1")});
    int windowsOpened = 0;
    model->openMainWindow = [&] { ++windowsOpened; };
    const std::string request = requestFor("ev-1");
    announced("ev-1");

    // The connection was rebuilt since.
    model->epochs.current.counter += 1;
    model->epochs.counter = model->epochs.current.counter;
    // The click is still reported as handled, but its identifier holds the earlier generation, so
    // the model neither opens a window nor navigates.
    ASSERT_TRUE(notificationCenter->click(request));
    EXPECT_EQ(windowsOpened, 0);
    EXPECT_EQ(model->navigation.section.peek(), Section::observe);
    EXPECT_FALSE(model->navigation.reviewEventID.peek());
}

TEST_F(ModelNotifications, TurningNotificationsOnAsksForPermissionOncePerRun) {
    model->setNotificationsEnabled(false);
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(notificationCenter->authorizationRequests, 0);
    model->setNotificationsEnabled(true);
    // Waits for the permission answer before toggling again, so the later request count shows that
    // a known answer is not asked for a second time.
    ASSERT_TRUE(waitUntil([&] { return model->notifier.authorized().has_value(); }));
    model->setNotificationsEnabled(false);
    model->setNotificationsEnabled(true);
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(notificationCenter->authorizationRequests, 1);
    EXPECT_EQ(model->notifier.authorized(), std::optional<bool>(true));
}
