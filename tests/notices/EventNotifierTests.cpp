/*
 * Drives the event notifier against a recording notification center and a hand-moved clock, from
 * asking permission through posting to clicks and clean-up. An announcement goes through only with
 * permission, for the current generation, for an identity not yet announced and with a slot free
 * in the hour. A failed add or a connection switch during it gives the slot back and deletes the
 * picture. The fixture's current generation is shared state that tests change midway to play such
 * a switch.
 */
#include "connection/AwaitTask.h"
#include "notices/EventNotifier.h"
#include "notices/LogLines.h"
#include "platform/RecordingNotificationCenter.h"
#include "presentation/ShownText.h"

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

using namespace orvane::notices;
using namespace orvane::platform;
using orvane::connection::EndpointGeneration;
using orvane::testing::awaitTask;
using orvane::testing::watch;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The notifier is the last member and so is destroyed first: its destructor still deletes pictures
// in scratch and clears the center's delegate, which must both exist by then.
class EventNotifierTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        notifier = std::make_unique<EventNotifier>(center, clock);
    }

    void authorize() {
        awaitTask(notifier->requestAuthorizationIfNeeded());
        ASSERT_EQ(notifier->authorized(), std::optional<bool>(true));
    }

    // Reads current whenever the notifier calls it, not when announce starts, so a switch in the
    // middle of an announcement becomes visible.
    EventNotifier::GenerationSource currentGeneration() {
        return [this] { return current; };
    }

    EventNotificationIdentity identity(const std::string& eventID) const { return {eventID, current}; }

    bool announce(const std::string& eventID, std::optional<fs::path> picture = std::nullopt) {
        auto outcome = awaitTask(notifier->announce(identity(eventID), "Clipe salvo: " + eventID, "Jardim",
                                                    true, std::move(picture), currentGeneration()));
        // A task that ended in an error has no value and counts as false here, the same as a
        // refusal.
        return outcome.value.value_or(false);
    }

    fs::path picture(const std::string& name) {
        const fs::path file = fs::path(scratch.path().toStdString()) / name;
        // The length is explicit: 4 leading bytes and the 5 characters after them. This content is
        // kept as an attachment, unlike the plain text in broken.jpg below.
        std::ofstream(file, std::ios::binary) << std::string("\xFF\xD8\xFF\xE0 jpeg", 9);
        return file;
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& line : log.lines) {
            out.push_back(line.text);
        }
        return out;
    }

    QTemporaryDir scratch;
    RecordingNotificationCenter center;
    // Not handed to any notifier, yet it collects their log lines, including those of notifiers a
    // test creates itself.
    orvane::testing::LogLines log;
    ManualClock clock;
    EndpointGeneration current{"prof_local", "http://127.0.0.1:8765", 1};
    std::unique_ptr<EventNotifier> notifier;
};

} // namespace

TEST_F(EventNotifierTest, AsksForPermissionOnceAndBecomesTheDelegate) {
    // Empty, not false: permission has not been asked yet, which is a different state from
    // refused.
    EXPECT_FALSE(notifier->authorized());
    EXPECT_EQ(notifier->maxPerHour(), 6);
    authorize();
    awaitTask(notifier->requestAuthorizationIfNeeded());
    EXPECT_EQ(center.authorizationRequests, 1);
    EXPECT_EQ(center.delegate, notifier.get());
    EXPECT_EQ(center.categories, std::vector<std::string>{"orvane.event"});
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(EventNotifierTest, RefusedUnavailableOrFailedPermissionKeepsNotificationsOff) {
    {
        RecordingNotificationCenter refusing;
        refusing.grants = false;
        EventNotifier refused(refusing, clock);
        awaitTask(refused.requestAuthorizationIfNeeded());
        EXPECT_EQ(refused.authorized(), std::optional<bool>(false));
    }
    {
        RecordingNotificationCenter absent;
        absent.isAvailable = false;
        EventNotifier unavailable(absent, clock);
        awaitTask(unavailable.requestAuthorizationIfNeeded());
        EXPECT_EQ(unavailable.authorized(), std::optional<bool>(false));
        EXPECT_EQ(absent.authorizationRequests, 0);
    }
    // A refusal and an absent service are ordinary answers and log nothing; only the failing
    // request below writes a line.
    EXPECT_TRUE(log.lines.empty());
    {
        RecordingNotificationCenter failing;
        failing.authorizationFailure = "serviço indisponível";
        EventNotifier failed(failing, clock);
        awaitTask(failed.requestAuthorizationIfNeeded());
        EXPECT_EQ(failed.authorized(), std::optional<bool>(false));
        const auto answered =
            awaitTask(failed.announce({"ev-1", current}, "t", "b", false, {}, currentGeneration()));
        EXPECT_EQ(answered.value, std::optional<bool>(false));
        EXPECT_TRUE(failing.added.empty());
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              (orvane::testing::LoggedLine{SystemLog::Level::error, "app.orvane", "notify",
                                           "autorização de notificação recusada: serviço indisponível"}));
}

TEST_F(EventNotifierTest, PostsTheRequestWithEverythingTheIdentityDerives) {
    authorize();
    const fs::path file = picture("edge.jpg");
    ASSERT_TRUE(announce("ev-1", file));
    ASSERT_TRUE(announce("ev-2"));

    ASSERT_EQ(center.added.size(), 2u);
    const NotificationRequest& first = center.added[0];
    // Built afresh from event id and generation, so the posted identifiers and user info must
    // follow from that pair alone.
    const EventNotificationIdentity expected = identity("ev-1");
    EXPECT_EQ(first.identifier, expected.requestIdentifier());
    EXPECT_EQ(first.title, "Clipe salvo: ev-1");
    EXPECT_EQ(first.body, "Jardim");
    EXPECT_EQ(first.categoryIdentifier, "orvane.event");
    EXPECT_EQ(first.threadIdentifier, expected.threadIdentifier());
    EXPECT_EQ(first.userInfo, expected.userInfo());
    EXPECT_TRUE(first.sound);
    ASSERT_TRUE(first.attachment);
    EXPECT_EQ(first.attachment->identifier, expected.attachmentIdentifier());
    EXPECT_EQ(first.attachment->file, file);
    EXPECT_FALSE(center.added[1].attachment);
    EXPECT_EQ(messages(), (std::vector<std::string>{"aviso publicado para ev-1 (anexo: true)",
                                                    "aviso publicado para ev-2 (anexo: false)"}));
}

TEST_F(EventNotifierTest, AHugeLabelReachesTheDesktopCutToWhatANotificationShows) {
    authorize();
    const std::string label(1 << 20, 'M');
    ASSERT_TRUE(awaitTask(notifier->announce(identity("ev-1"), "Clipe salvo: " + label, "Jardim " + label,
                                             false, std::nullopt, currentGeneration()))
                    .value.value_or(false));
    ASSERT_EQ(center.added.size(), 1u);
    // The start counts toward the limit and the ellipsis comes on top of it: the title's start
    // takes 13 characters, the body's 7, and the label fills the rest. Counting with size() works
    // because both starts are ASCII.
    const auto cut = [](const std::string& start) {
        return start +
               std::string(std::size_t(orvane::presentation::ShownText::noticeCharacters) - start.size(),
                           'M') +
               "\u2026";
    };
    EXPECT_EQ(center.added[0].title, cut("Clipe salvo: "));
    EXPECT_EQ(center.added[0].body, cut("Jardim "));
}

TEST_F(EventNotifierTest, NothingIsPostedWithoutPermissionOrForAnotherConnection) {
    EXPECT_FALSE(announce("ev-1")); // not asked yet
    authorize();
    // Counter 0 against the current 1; profile and origin match, so the counter alone makes it
    // stale.
    const auto stale = awaitTask(notifier->announce({"ev-1", {"prof_local", "http://127.0.0.1:8765", 0}}, "t",
                                                    "b", false, {}, currentGeneration()));
    EXPECT_EQ(stale.value, std::optional<bool>(false));
    EXPECT_TRUE(center.added.empty());
    // Neither took a slot of the hour.
    for (int i = 0; i < 6; ++i) {
        // The loop includes ev-1 and it still goes out, so the refusals above did not mark it as
        // announced either.
        EXPECT_TRUE(announce("ev-" + std::to_string(i))) << i;
    }
}

TEST_F(EventNotifierTest, SevenClipsInAnHourGiveSixNotifications) {
    authorize();
    // Announcements fall at minutes 0 to 6, and the clock stands at minute 7 after the loop.
    for (int i = 0; i < 7; ++i) {
        announce("ev-" + std::to_string(i));
        clock.advance(1min);
    }
    EXPECT_EQ(center.added.size(), 6u);
    EXPECT_EQ(log.lines.back(),
              (orvane::testing::LoggedLine{SystemLog::Level::info, "app.orvane", "notify",
                                           "teto de 6 avisos por hora atingido; evento apenas registrado"}));

    // The first was accepted 7 minutes in the past; exactly an hour after it the hour is still full,
    // half a second later its slot is free again.
    clock.advance(60min - 7min);
    EXPECT_FALSE(announce("late-1"));
    clock.advance(500ms);
    // At 60 minutes and half a second the slot of minute 0 is free while those of minutes 1 to 5
    // still count, so one more fits.
    EXPECT_TRUE(announce("late-2"));
    EXPECT_EQ(center.added.size(), 7u);
}

TEST_F(EventNotifierTest, AFailedPostGivesItsSlotAndItsIdentityBack) {
    authorize();
    const fs::path file = picture("edge.jpg");
    center.failNextAdd = "sem conexão";
    EXPECT_FALSE(announce("ev-1", file));
    // No notification exists whose closing could remove the picture later, so it has to go at
    // once.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(log.lines.back(), (orvane::testing::LoggedLine{SystemLog::Level::error, "app.orvane", "notify",
                                                             "falha ao publicar aviso: sem conexão"}));

    // The same event can be tried again, and the hour still holds six.
    EXPECT_TRUE(announce("ev-1"));
    // The retry of ev-1 is the first of six; ev-2 to ev-6 fill the hour and ev-7 finds it full.
    for (int i = 2; i <= 6; ++i) {
        EXPECT_TRUE(announce("ev-" + std::to_string(i))) << i;
    }
    EXPECT_FALSE(announce("ev-7"));
}

TEST_F(EventNotifierTest, AnEventIsAnnouncedOncePerConnection) {
    authorize();
    EXPECT_TRUE(announce("ev-1"));
    // Refused because of its identity, not the hourly limit, of which one slot is used.
    EXPECT_FALSE(announce("ev-1"));
    EXPECT_EQ(center.added.size(), 1u);

    // A switch away and back: a new counter, so a new identity.
    notifier->forgetAnnounced();
    current.counter = 3;
    EXPECT_TRUE(announce("ev-1"));
    EXPECT_EQ(center.added.size(), 2u);
    EXPECT_NE(center.added[0].identifier, center.added[1].identifier);
}

TEST_F(EventNotifierTest, ASecondAnnouncementWhileTheFirstIsBeingAddedIsRefused) {
    authorize();
    center.holdAdds = true;
    // watch starts the task without waiting for it; awaitTask would wait for an add that cannot
    // finish before releaseAdds below.
    auto first = watch(notifier->announce(identity("ev-1"), "t", "b", false, {}, currentGeneration()));
    auto second = awaitTask(notifier->announce(identity("ev-1"), "t", "b", false, {}, currentGeneration()));
    // The identity is claimed before the add completes. Claiming it afterwards would let both
    // calls post the same event.
    EXPECT_EQ(second.value, std::optional<bool>(false));
    EXPECT_FALSE(first->finished);
    center.releaseAdds();
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return first->finished; }));
    EXPECT_EQ(first->value, std::optional<bool>(true));
    EXPECT_EQ(center.added.size(), 1u);
}

TEST_F(EventNotifierTest, ASwitchWhileAddingWithdrawsTheNotification) {
    authorize();
    const fs::path file = picture("edge.jpg");
    // Taken before the switch, since identity() would build another identifier from the new
    // generation.
    const std::string request = identity("ev-1").requestIdentifier();
    // The switch happens once the add is under way, so checking the generation only before it
    // would miss this; the notifier has to compare again afterwards.
    center.duringAdd = [this](const NotificationRequest&) {
        current = {"prof_remote", "https://ceu:8443", 2};
    };
    EXPECT_FALSE(announce("ev-1", file));
    EXPECT_EQ(center.removedPending, std::vector<std::string>{request});
    EXPECT_EQ(center.removedDelivered, std::vector<std::string>{request});
    EXPECT_TRUE(center.delivered.empty());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(messages().back(), "aviso obsoleto removido após troca de processador");

    // The slot came back: six more fit into the hour.
    center.duringAdd = nullptr;
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(announce("next-" + std::to_string(i))) << i;
    }
    EXPECT_FALSE(announce("one-too-many"));
}

TEST_F(EventNotifierTest, APictureLivesAsLongAsItsNotification) {
    authorize();
    // Three pictures end in three ways: broken goes at the post, closed when its notification
    // closes, and kept when the notifier is destroyed.
    const fs::path closed = picture("closed.jpg");
    const fs::path kept = picture("kept.jpg");
    const fs::path broken = fs::path(scratch.path().toStdString()) / "broken.jpg";
    std::ofstream(broken) << "not a picture";
    ASSERT_TRUE(announce("ev-1", closed));
    ASSERT_TRUE(announce("ev-2", kept));
    ASSERT_TRUE(announce("ev-3", broken));

    EXPECT_FALSE(center.added[2].attachment); // posted without the unusable picture
    EXPECT_FALSE(fs::exists(broken));
    EXPECT_EQ(messages().back(), "aviso publicado para ev-3 (anexo: true)");
    EXPECT_TRUE(fs::exists(closed));

    ASSERT_TRUE(center.close(identity("ev-1").requestIdentifier()));
    EXPECT_FALSE(fs::exists(closed));
    EXPECT_TRUE(fs::exists(kept));

    // The destructor also has to detach from the center, which would otherwise keep a pointer to a
    // destroyed delegate.
    notifier.reset();
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ(center.delegate, nullptr);
}

TEST_F(EventNotifierTest, ShowsInFrontAsBannerAndListWithoutSound) {
    authorize();
    EXPECT_EQ(center.presentInFront(NotificationRequest{}), (NotificationPresentation{true, true, false}));
}

TEST_F(EventNotifierTest, OnlyAClickOfTheCurrentConnectionRevealsItsEvent) {
    authorize();
    std::vector<std::string> revealed;
    // The handler gets the same live generation source as announce, so a click is compared with
    // the connection at the moment of the click.
    notifier->setClickHandler(currentGeneration(), [&](const std::string& id) { revealed.push_back(id); });
    ASSERT_TRUE(announce("ev-1"));
    ASSERT_TRUE(announce("ev-2"));

    ASSERT_TRUE(center.click(identity("ev-1").requestIdentifier()));
    EXPECT_EQ(revealed, std::vector<std::string>{"ev-1"});

    // After a switch the earlier notifications do nothing.
    const std::string earlier = identity("ev-2").requestIdentifier();
    current.counter = 2;
    // The center still knows the notification and returns true; the notifier ignores the click
    // because it carries counter 1 and the current one is 2.
    ASSERT_TRUE(center.click(earlier));
    EXPECT_EQ(revealed.size(), 1u);

    // Nor does a click whose user info names no valid identity.
    QVariantMap malformed = EventNotificationIdentity{"ev-9", current}.userInfo();
    // Everything else matches the current connection, so the counter, which must be at least 1, is
    // the only thing wrong.
    malformed.insert("processor_generation", 0);
    notifier->didReceive(NotificationResponse{"x", "default", malformed});
    EXPECT_EQ(revealed.size(), 1u);
}
