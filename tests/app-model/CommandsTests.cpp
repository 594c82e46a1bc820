// The transport commands against the stand-in engine, and the reasons each one cannot act.
#include "EngineLinkFixture.h"
#include "records/Equality.h"
#include "records/Formatters.h"
#include "records/Source.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvane::app::testing {
namespace {

using orvane::testing::spinFor;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

using CommandsTest = EngineLinkFixture;

// The rows share one model and run in order. An activation has to come last, because the checks
// after the loop rely on the source, selection and replay it leaves behind.
TEST_F(CommandsTest, EachCommandSendsItsRequestUnderItsBusyKey) {
    build();
    connectFully();
    settle();

    struct Case {
        const char* name;
        std::function<void(AppModel&)> command;
        std::string key;
        std::string request;
        // The body as JSON, or empty for none.
        QJsonObject body;
        // Tells an empty JSON object from no body at all: mark sends {}, while stop and ack send
        // nothing, and in the table both have an empty QJsonObject.
        bool hasBody;
    };
    // An offset of 0 leaves start_offset_s out of the body, while 12.5 sends it next to
    // replay_mode.
    const Case cases[] = {
        {"mark", [](AppModel& m) { m.markEvent(); }, "mark", "POST /events/mark", QJsonObject{}, true},
        {"stop", [](AppModel& m) { m.stopCapture(); }, "stop", "POST /capture/stop", {}, false},
        {"ack", [](AppModel& m) { m.ackWake(); }, "ack", "POST /engine/ack-wake", {}, false},
        {"activate from the start", [](AppModel& m) { m.activateSource("src_arquivo", "realtime", 0); },
         "activate", "POST /sources/src_arquivo/activate", QJsonObject{{"replay_mode", "realtime"}}, true},
        {"activate at an offset", [](AppModel& m) { m.activateSource("src_arquivo", "fast", 12.5); },
         "activate", "POST /sources/src_arquivo/activate",
         QJsonObject{{"replay_mode", "fast"}, {"start_offset_s", 12.5}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both activations use the same path, so without this the second row could find the
        // request of the first.
        clearRequests();
        bool sawKey = false;
        // The busy key is held only while the command is under way and may be gone once things
        // settle, so the watcher remembers having seen it. It has to be in place before the
        // command starts.
        platform::Subscription watch = model->busyKeys.busy.onChange(
            [&] { sawKey = sawKey || model->busyKeys.busy.peek().contains(c.key); });
        c.command(*model);
        ASSERT_TRUE(waitUntil([&] { return indexOf(paths(), c.request) >= 0; }));
        // The wait above ends as soon as the request is logged. Settling lets the follow-up work
        // finish too, such as the GET /state checked below.
        settle();
        EXPECT_TRUE(sawKey);
        std::vector<LoggedRequest> log = requests();
        const auto sent = std::find_if(log.begin(), log.end(), [&](const LoggedRequest& r) {
            return r.method + " " + r.path == c.request;
        });
        ASSERT_NE(sent, log.end());
        if (c.hasBody) {
            // Comparing parsed objects keeps key order and spacing from mattering.
            EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(sent->body)).object(), c.body);
        } else {
            EXPECT_TRUE(sent->body.empty());
        }
        if (c.key == "mark") {
            // The mark selects the new event and says so.
            ASSERT_EQ(model->navigation.selection.peek().kind(), Selection::Kind::event)
                << model->noticeBoard.notices.peek().items.front().text;
            // New events and new notices both go to the front of their lists, so the front entries
            // belong to this mark.
            EXPECT_EQ(model->catalog.events.peek().front().id, model->navigation.selection.peek().eventID());
            EXPECT_TRUE(model->noticeBoard.notices.peek().items.front().text.ends_with(" marcado."));
        } else {
            // The others end by reading the state again.
            EXPECT_GT(indexOf(paths(), "GET /state"), indexOf(paths(), c.request));
        }
    }

    // The activation selects the source and clears the selection.
    EXPECT_EQ(model->navigation.selectedSourceID.peek(), std::optional<std::string>("src_arquivo"));
    // The mark row left an event selected, so an empty selection here is not just the starting
    // value.
    EXPECT_EQ(model->navigation.selection.peek(), Selection::none());

    // Replaying the file now: pause and resume share "replay".
    ASSERT_TRUE(waitUntil([&] { return model->link.state.peek()->capture->state == "replaying"; }));
    // Pause has to come before resume, since each step starts from the replay state the one before
    // it left.
    for (const auto& [pause, request] :
         {std::pair{true, "POST /capture/pause"}, std::pair{false, "POST /capture/resume"}}) {
        SCOPED_TRACE(request);
        clearRequests();
        pause ? model->pauseReplay() : model->resumeReplay();
        // The key is already taken when the call returns, so it can be read directly, with no
        // watcher.
        EXPECT_TRUE(model->busyKeys.busy.peek().contains("replay"));
        ASSERT_TRUE(waitUntil([&, r = request] { return indexOf(paths(), r) >= 0; }));
        settle();
        // The paused flag can change later than the request is logged. Waiting for it keeps the
        // resume step from starting on a stale state.
        ASSERT_TRUE(waitUntil([&] { return model->isReplayPaused() == pause; }));
    }
}

TEST_F(CommandsTest, AFailedCommandPostsItsContextAndTheEnginesMessage) {
    build();
    connectFully();
    settle();
    // The failure has to be set up before the command is sent. The notice is then built from the
    // command's own context and the message in the error body: "Pausar vigilância" and "Captura
    // ocupada." are joined by a colon, while the code "busy" and the status 409 do not show.
    control("fail", QJsonObject{{"path", "/api/v1/capture/stop"},
                                {"status", 409},
                                {"body", R"({"error":{"code":"busy","message":"Captura ocupada."}})"}});
    model->stopCapture();
    settle();
    ASSERT_FALSE(model->noticeBoard.notices.peek().items.empty());
    EXPECT_EQ(model->noticeBoard.notices.peek().items.front().text, "Pausar vigilância: Captura ocupada.");
    EXPECT_EQ(model->noticeBoard.notices.peek().items.front().level, notices::NoticeLevel::error);
}

// Asks for reasons without any engine traffic: each row writes the model's observable values
// directly and then reads one reason, where nullopt means the action is allowed. A row should
// leave a single obstacle standing, so that the expected text can only come from that one.
TEST_F(CommandsTest, BlockingReasons) {
    build();
    AppModel& m = *model;
    records::Source file;
    file.id = "src_f";
    file.kind = "file";
    records::Source camera;
    camera.id = "src_c";
    camera.kind = "usb";

    struct Case {
        const char* name;
        std::function<void(AppModel&)> arrange;
        std::function<std::optional<std::string>(const AppModel&)> reason;
        std::optional<std::string> expected;
    };
    const auto connected = [](AppModel& x) { x.link.connection.set(Connection::connected()); };
    // Replaces the whole engine state and leaves lastFrameAgeS unset, which is why a "live"
    // capture alone still gives "Sem quadro válido" for a mark.
    const auto capture = [](AppModel& x, std::string source, std::optional<std::string> word) {
        records::EngineState s;
        s.activeSourceId = std::move(source);
        s.capture = records::CaptureStatus{};
        s.capture->state = std::move(word);
        x.link.state.set(s);
    };
    // Replaces the whole set, so the given key is the only one held.
    const auto busy = [](AppModel& x, const char* key) { x.busyKeys.busy.set({key}); };
    using R = const AppModel&;
    const Case cases[] = {
        {"preview, not connected", [](AppModel&) {}, [](R x) { return x.previewActionBlockReason(); },
         "Motor não conectado"},
        {"preview, no source", connected, [](R x) { return x.previewActionBlockReason(); },
         "Sem fonte: adicione uma câmera em Estação"},
        {"preview, activating",
         [&](AppModel& x) {
             // Connection and source are in place, which leaves the busy key as the only obstacle.
             connected(x);
             x.station.sources.set({camera});
             busy(x, "activate");
         },
         [](R x) { return x.previewActionBlockReason(); }, "Ativando fonte\u2026"},
        {"observe, stopping",
         [&](AppModel& x) {
             // The next row has the same connection and capture without the "stop" key and expects
             // no reason, so the key alone makes the difference.
             connected(x);
             capture(x, "src_c", "live");
             busy(x, "stop");
         },
         [](R x) { return x.observeBlockReason(); }, "Parando\u2026"},
        {"observe, observing", [&](AppModel& x) { connected(x), capture(x, "src_c", "live"); },
         [](R x) { return x.observeBlockReason(); }, std::nullopt},
        {"pause, camera source",
         [&](AppModel& x) {
             // The capture says "replaying", so the refusal can only come from the kind of the
             // active source, found by matching src_c in the list of sources.
             connected(x);
             x.station.sources.set({camera});
             capture(x, "src_c", "replaying");
         },
         [](R x) { return x.replayPauseBlockReason(); }, "Só existe em reprodução de arquivo"},
        {"pause, no replay",
         [&](AppModel& x) {
             // The reverse of the row above: the source is a file, but its capture is "live" and
             // not a replay.
             connected(x);
             x.station.sources.set({file});
             capture(x, "src_f", "live");
         },
         [](R x) { return x.replayPauseBlockReason(); }, "Sem reprodução em andamento"},
        {"pause, busy",
         [&](AppModel& x) {
             // A paused replay still counts as one in progress, otherwise the text would be "Sem
             // reprodução em andamento". What blocks here is the "replay" key.
             connected(x);
             x.station.sources.set({file});
             capture(x, "src_f", "paused");
             busy(x, "replay");
         },
         [](R x) { return x.replayPauseBlockReason(); }, "Aguarde\u2026"},
        {"seek, activating",
         [&](AppModel& x) {
             // A seek waits on the "activate" key, unlike the pause row above, which waits on
             // "replay".
             connected(x);
             x.station.sources.set({file});
             capture(x, "src_f", "replaying");
             busy(x, "activate");
         },
         [](R x) { return x.replaySeekBlockReason(); }, "Aguarde\u2026"},
        {"mark, no capture", connected, [](R x) { return x.markEventBlockReason(); },
         "Sem captura ativa: ative uma fonte"},
        {"mark, paused replay", [&](AppModel& x) { connected(x), capture(x, "src_f", "paused"); },
         [](R x) { return x.markEventBlockReason(); }, "Retome a reprodução para marcar um evento"},
        {"mark, idle", [&](AppModel& x) { connected(x), capture(x, "src_f", "idle"); },
         [](R x) { return x.markEventBlockReason(); }, "Sem captura ativa: ative uma fonte"},
        {"mark, no frame", [&](AppModel& x) { connected(x), capture(x, "src_f", "live"); },
         [](R x) { return x.markEventBlockReason(); }, "Sem quadro válido"},
        {"mark, frame 10 s old",
         [&](AppModel& x) {
             // The frame age limit is inclusive: 10.0 s still allows a mark and the next row's
             // 10.01 s does not. The state is copied, given an age and set again, because the
             // capture helper leaves the age empty.
             connected(x);
             capture(x, "src_f", "live");
             records::EngineState s = *x.link.state.peek();
             s.capture->lastFrameAgeS = 10.0;
             x.link.state.set(s);
         },
         [](R x) { return x.markEventBlockReason(); }, std::nullopt},
        {"mark, frame a little older",
         [&](AppModel& x) {
             connected(x);
             capture(x, "src_f", "live");
             records::EngineState s = *x.link.state.peek();
             s.capture->lastFrameAgeS = 10.01;
             x.link.state.set(s);
         },
         [](R x) { return x.markEventBlockReason(); }, "Sem quadro válido"},
        {"preview pause, no frame", connected, [](R x) { return x.previewPauseBlockReason(); },
         "Sem quadro válido"},
        {"preview pause, paused", [&](AppModel& x) { connected(x), x.picture.previewPaused.set(true); },
         [](R x) { return x.previewPauseBlockReason(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the five values that rows may change, so no result depends on the row before.
        // A row that touches anything else needs its reset added here.
        m.link.connection.set(Connection::unknown());
        m.link.state.set(std::nullopt);
        m.station.sources.set({});
        m.busyKeys.busy.set({});
        m.picture.previewPaused.set(false);
        c.arrange(m);
        EXPECT_EQ(c.reason(m), c.expected);
    }
}

TEST_F(CommandsTest, OnAReadOnlyProcessorTheMarkGivesTheLongTextBeforeTheLink) {
    build([&](connection::ProcessorStore& store) {
        // This profile, with both gateway ids filled in and selected in the store, is the
        // read-only processor of the test.
        Profile gateway = remote("gateway_x_y");
        gateway.gatewayPeerID = "y";
        gateway.gatewayProfileID = "prof_local";
        store.upsert(gateway);
        store.select("gateway_x_y");
    });
    // The link is not up yet, so a missing connection would be a reason too; the read-only text
    // has to win over it.
    EXPECT_EQ(model->markEventBlockReason(), std::optional<std::string>(GuardedOperation::readOnlyWarning));
    // With the link up, the connection is no longer a reason, and the preview answers with its own
    // text instead of the long warning.
    model->link.connection.set(Connection::connected());
    EXPECT_EQ(model->previewActionBlockReason(),
              "Perfil somente leitura: este processador não aceita alterações deste app.");
    model->stopCapture();
    // The refusal happens within the call itself, so the busy set and the notice can be checked at
    // once, without settling.
    EXPECT_TRUE(model->busyKeys.busy.peek().empty());
    EXPECT_EQ(model->noticeBoard.notices.peek().items.front().text, GuardedOperation::readOnlyWarning);
}

// Marking an event and activating a source on a read-only processor say why nothing happens, linked
// or not, and take no busy key.
TEST_F(CommandsTest, OnAReadOnlyProcessorMarkAndActivatePostTheReadOnlyWarning) {
    build([&](connection::ProcessorStore& store) {
        Profile gateway = remote("gateway_x_y");
        gateway.gatewayPeerID = "y";
        gateway.gatewayProfileID = "prof_local";
        store.upsert(gateway);
        store.select("gateway_x_y");
    });
    const struct {
        const char* what;
        Connection link;
        std::function<void()> act;
    } cases[] = {
        {"mark, connected", Connection::connected(), [&] { model->markEvent(); }},
        {"mark, not connected", Connection::disconnected("fora"), [&] { model->markEvent(); }},
        {"activate, connected", Connection::connected(),
         [&] { model->activateSource("src_norte", "realtime", 0); }},
        {"activate, not connected", Connection::disconnected("fora"),
         [&] { model->activateSource("src_norte", "realtime", 0); }},
    };
    for (const auto& c : cases) {
        // Clearing first makes the count below cover this row alone.
        model->clearNotices();
        model->link.connection.set(c.link);
        c.act();
        EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << c.what;
        const std::vector<notices::NoticeItem>& items = model->noticeBoard.notices.peek().items;
        // Exactly one notice: when the link is down as well, the command must not add a second one
        // about the connection.
        ASSERT_EQ(items.size(), 1u) << c.what;
        EXPECT_EQ(items.front().text, GuardedOperation::readOnlyWarning) << c.what;
        EXPECT_EQ(items.front().level, notices::NoticeLevel::warning) << c.what;
    }
}

TEST_F(CommandsTest, EventDurations) {
    build();
    records::Event finished;
    finished.id = "e";
    // Zero is a real duration and must be shown as a number, not as the dash used when there is no
    // event. The expected text goes through the same formatter with one decimal, so the test does
    // not fix the decimal sign.
    finished.durationS = 0.0;
    records::Event active;
    active.id = "a";
    // No start time is set, so there is nothing to count from, and the text falls back to "Em
    // andamento".
    active.state = "active";
    const struct {
        const char* name;
        std::optional<records::Event> event;
        std::string expected;
    } cases[] = {
        {"no event", std::nullopt, "\u2014"},
        {"active without start", active, "Em andamento"},
        {"finished with zero duration", finished, records::Formatters::number(0, 1) + " s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model->durationText(c.event), c.expected);
    }
}

} // namespace
} // namespace orvane::app::testing
