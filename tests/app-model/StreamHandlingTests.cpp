// The stand-in engine pushes each of the stream's messages; the model takes in each one.

#include "EngineLinkFixture.h"
#include "records/Equality.h"

#include <QJsonArray>
#include <QJsonObject>

namespace orvane::app::testing {
namespace {

using orvane::testing::spinFor;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

using StreamHandlingTest = EngineLinkFixture;

TEST_F(StreamHandlingTest, EachMessageReachesTheModel) {
    build();
    connectFully();
    settle();
    ASSERT_FALSE(model->catalog.events.peek().empty());
    const records::Event first = model->catalog.events.peek().front();
    const std::int64_t total = model->catalog.eventsTotal.peek();
    const std::optional<std::string> active = model->link.state.peek()->activeSourceId;
    // The engine sends the live tracks of its own four times a second and its state every few
    // seconds, and a message of a kind that waits for a busy main thread gives way to a newer one of
    // that kind: the engine is kept from sending its own, so the sent one is the newest. A later
    // refresh may still replace what the sent one set, so each change is looked at as it is made.
    control("quiet", QJsonObject{{"quiet", true}});
    bool stateSeen = false;
    const platform::Subscription stateWatch = model->link.state.onChange([&] {
        stateSeen = stateSeen || (model->link.state.peek() && model->link.state.peek()->uptimeS == 4242.0);
    });
    bool trackSeen = false;
    const platform::Subscription tracksWatch = model->picture.liveTracks.onChange([&] {
        const std::vector<records::Track>& tracks = model->picture.liveTracks.peek();
        trackSeen = trackSeen || (tracks.size() == 1 && tracks[0].id == "trk_a");
    });

    struct Case {
        const char* name;
        QString event;
        QJsonValue data;
        std::function<bool(AppModel&)> applied;
    };
    const Case cases[] = {
        {"state", "state",
         QJsonObject{{"active_source_id", QString::fromStdString(active.value_or(""))}, {"uptime_s", 4242}},
         [&stateSeen](AppModel&) { return stateSeen; }},
        {"tracks", "tracks",
         QJsonObject{{"frame_seq", 7}, {"tracks", QJsonArray{QJsonObject{{"id", "trk_a"}}}}},
         [&trackSeen](AppModel&) { return trackSeen; }},
        {"event (new)", "event",
         QJsonObject{{"action", "updated"}, {"event", QJsonObject{{"id", "evt_novo"}, {"label", "Novo"}}}},
         [total](AppModel& m) {
             return m.catalog.events.peek().front().id == "evt_novo" &&
                    m.catalog.eventsTotal.peek() == total + 1;
         }},
        {"event (loaded)", "event",
         QJsonObject{{"event", QJsonObject{{"id", QString::fromStdString(first.id)}, {"label", "Trocado"}}}},
         [total, id = first.id](AppModel& m) {
             const auto& list = m.catalog.events.peek();
             return list.size() > 1 && list[1].id == id && list[1].label == "Trocado" &&
                    m.catalog.eventsTotal.peek() == total + 1;
         }},
        {"clip", "clip",
         QJsonObject{{"event_id", QString::fromStdString(first.id)},
                     {"clip", QJsonObject{{"state", "saving"}}}},
         [id = first.id](AppModel& m) {
             const std::optional<records::Event> held = m.event(id);
             return held && held->clip && held->clip->state == "saving";
         }},
        {"analysis", "analysis",
         QJsonObject{{"id", "job_1"}, {"event_id", QString::fromStdString(first.id)}, {"state", "running"}},
         [id = first.id](AppModel& m) {
             return m.catalog.jobsByEvent.peek().contains(id) &&
                    m.catalog.jobsByEvent.peek().at(id).state == "running";
         }},
        {"narrator", "narrator",
         QJsonObject{{"text", "Um clarão ao norte."}, {"event_id", QString::fromStdString(first.id)}},
         [id = first.id](AppModel& m) {
             return m.catalog.lastNarrator.peek() == "Um clarão ao norte." &&
                    m.catalog.narratorByEvent.peek().contains(id);
         }},
        {"alert", "alert",
         QJsonObject{{"level", "warning"}, {"code", "disk_low"}, {"message", "Disco quase cheio."}},
         [](AppModel& m) {
             const auto& items = m.noticeBoard.notices.peek().items;
             return !items.empty() && items.front().text == "Disco quase cheio." &&
                    items.front().level == notices::NoticeLevel::warning && items.front().code == "disk_low";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emitMessage(c.event, c.data);
        EXPECT_TRUE(waitUntil([&] { return c.applied(*model); }));
    }
}

TEST_F(StreamHandlingTest, MessagesThatCannotApplyChangeNothing) {
    build();
    connectFully();
    settle();
    const std::vector<records::Event> events(model->catalog.events.peek().begin(),
                                             model->catalog.events.peek().end());
    const std::size_t notices = model->noticeBoard.notices.peek().items.size();
    const struct {
        const char* event;
        const char* raw;
    } cases[] = {
        {"State", R"({"active_source_id":"outra"})"}, // the name differs in letter case
        {"event", "{não é json"},
        {"event", R"({"action":"created"})"},
        {"clip", R"({"clip":{"state":"saved"}})"},
        {"narrator", R"({"event_id":"e"})"},
        {"alert", R"({"level":"error"})"},
    };
    for (const auto& c : cases) {
        control("emit", QJsonObject{{"event", c.event}, {"raw", c.raw}});
    }
    // A last message that does apply tells when the others have been read.
    emitMessage("narrator", QJsonObject{{"text", "fim"}});
    ASSERT_TRUE(waitUntil([&] { return model->catalog.lastNarrator.peek() == "fim"; }));
    EXPECT_EQ(model->catalog.events.peek(), events);
    EXPECT_EQ(model->noticeBoard.notices.peek().items.size(), notices);
    EXPECT_NE(model->link.state.peek()->activeSourceId, std::optional<std::string>("outra"));
}

TEST_F(StreamHandlingTest, ANewActiveSourceOrCaptureRunDropsTheOldPicture) {
    build();
    AppModel& m = *model;
    // Held state without a capture run: a run number that appears is no restart.
    records::EngineState held;
    held.activeSourceId = "src_a";
    m.link.state.set(held);
    m.picture.lastStars.set(records::OverlayStars{});
    m.handleSSE("state", R"({"active_source_id":"src_a","capture":{"generation":3}})");
    EXPECT_TRUE(m.picture.lastStars.peek().has_value());
    // Held 3, new 4: a restart.
    m.handleSSE("state", R"({"active_source_id":"src_a","capture":{"generation":4}})");
    EXPECT_FALSE(m.picture.lastStars.peek().has_value());
    // Held 4, a record without capture: a restart as well.
    m.picture.lastStars.set(records::OverlayStars{});
    m.handleSSE("state", R"({"active_source_id":"src_a"})");
    EXPECT_FALSE(m.picture.lastStars.peek().has_value());
    // Another source: the edited recording switch loses its edit before the new state is stored.
    m.settings.recordingEnabled.mutate([](AppliedSetting<bool>& s) { s.edit(false); });
    m.picture.lastStars.set(records::OverlayStars{});
    m.handleSSE("state", R"({"active_source_id":"src_b"})");
    EXPECT_FALSE(m.picture.lastStars.peek().has_value());
    EXPECT_EQ(m.settings.recordingEnabled.peek().draft, m.settings.recordingEnabled.peek().standard);
    EXPECT_EQ(m.link.state.peek()->activeSourceId, std::optional<std::string>("src_b"));
}

} // namespace
} // namespace orvane::app::testing
