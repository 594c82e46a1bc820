// The model's link with a stand-in engine: the connect sequence, the health tick, the identity
// check, the full refresh, the source resync, switching and reconnecting.

#include "AwaitTask.h"
#include "EngineLinkFixture.h"
#include "app-model/ClipCache.h"
#include "connection/ProcessorEndpoint.h"
#include "platform/ObservationTracker.h"

#include <QJsonObject>
#include <algorithm>
#include <fstream>

namespace orvane::app::testing {
namespace {

using orvane::testing::waitUntil;
using namespace std::chrono_literals;

class EngineLinkTest : public EngineLinkFixture {
protected:
    // A profile paired with a read key the engine made, connected with its streams up.
    void connectWithReadKey() {
        const auto share =
            engine.request("POST", "/api/v1/shares", R"({"name":"Vizinho"})", engine.asAdministrator());
        ASSERT_EQ(share.status, 201 == share.status ? 201 : 200) << share.body.toStdString();
        const std::string readKey =
            QJsonDocument::fromJson(share.body).object().value("token").toString().toStdString();
        ASSERT_FALSE(readKey.empty());
        build([&](connection::ProcessorStore& store) {
            Profile profile = store.upsert(remote("prof_ro"));
            store.setToken(readKey, profile);
            store.select("prof_ro");
        });
        clearRequests();
        connectFully();
        settle();
    }
};

TEST_F(EngineLinkTest, ConnectReadsHealthIdentityTheCatalogSettingsAndLinksBeforeTheStreams) {
    build();
    clearRequests();
    EXPECT_EQ(model->link.connection.peek(), Connection::unknown());
    connectFully();
    ASSERT_TRUE(waitUntil([&] { return indexOf(paths(true), "GET /preview.mjpeg") >= 0; }));

    const std::vector<std::string> log = paths(true);
    const auto at = [&](const char* item) {
        const std::ptrdiff_t index = indexOf(log, item);
        EXPECT_GE(index, 0) << item;
        return index;
    };
    const std::ptrdiff_t health = at("GET /health");
    const std::ptrdiff_t identity = at("GET /processor");
    const std::ptrdiff_t firstRead = std::min({at("GET /state"), at("GET /sources"), at("GET /events")});
    const std::ptrdiff_t lastRead = std::max({at("GET /state"), at("GET /sources"), at("GET /events")});
    const std::ptrdiff_t settings = at("GET /settings");
    const std::ptrdiff_t providers = at("GET /providers");
    const std::ptrdiff_t peers = at("GET /peers");
    const std::ptrdiff_t stream = at("GET /events/stream");
    EXPECT_LT(health, identity);
    EXPECT_LT(identity, firstRead);
    EXPECT_LT(lastRead, settings);
    EXPECT_LT(settings, providers);
    EXPECT_LT(providers, peers);
    EXPECT_LT(peers, stream);
    EXPECT_LT(peers, at("GET /preview.mjpeg"));

    EXPECT_EQ(model->link.connection.peek(), Connection::connected());
    EXPECT_TRUE(model->link.health.peek().has_value());
    EXPECT_EQ(model->catalog.eventsLoad.peek(), CatalogLoad::loaded());
    EXPECT_FALSE(model->station.sources.peek().empty());
    EXPECT_TRUE(model->settings.engineSettings.peek().has_value());
    EXPECT_EQ(model->link.processorStatus.peek(), ProcessorStatus::identified())
        << "the local profile adopts the identity";
    EXPECT_TRUE(model->store->profile("prof_local")->confirmedProcessorID.has_value());
    // With no source chosen, the engine's active one becomes the selection.
    ASSERT_TRUE(model->link.state.peek().has_value());
    EXPECT_EQ(model->navigation.selectedSourceID.peek(), model->link.state.peek()->activeSourceId);
    // So are the active source's scenes, with the regions of the one the engine runs.
    ASSERT_TRUE(model->link.state.peek()->memory && model->link.state.peek()->memory->sceneId);
    const std::optional<records::Scene> running = model->scene(model->link.state.peek()->memory->sceneId);
    ASSERT_TRUE(running);
    EXPECT_TRUE(running->regions && !running->regions->empty());
    EXPECT_GE(indexOf(log, "GET /sources/" + *model->link.state.peek()->activeSourceId + "/scenes"), 0);

    // A connect while connected restarts no stream and never shows "connecting".
    clearRequests();
    bool sawConnecting = false;
    platform::Subscription watch = model->link.connection.onChange(
        [&] { sawConnecting = sawConnecting || model->link.connection.peek() == Connection::connecting(); });
    ASSERT_TRUE(awaitDone(model->connect()));
    ASSERT_GE(indexOf(paths(), "GET /peers"), 0);
    passMarker();
    EXPECT_FALSE(sawConnecting);
    EXPECT_EQ(indexOf(paths(true), "GET /events/stream"), -1);
}

TEST_F(EngineLinkTest, AHealthTickPollsTheStateOnlyWhileTheEventStreamIsDown) {
    build();
    model->start();
    ASSERT_TRUE(waitUntil([&] { return model->link.sseConnected.peek(); }, 30s));
    settle();

    // The clock's jump also looks like quiet streams, which asks for the health once more, before
    // or after the tick's own requests: each path counts once here, in the order it first came.
    const auto distinctPaths = [&] {
        std::vector<std::string> out;
        for (const std::string& path : paths()) {
            if (std::find(out.begin(), out.end(), path) == out.end()) {
                out.push_back(path);
            }
        }
        return out;
    };
    clearRequests();
    clock.advance(6s);
    ASSERT_TRUE(waitUntil([&] { return indexOf(paths(), "GET /health") >= 0; }));
    passMarker();
    EXPECT_EQ(distinctPaths(), std::vector<std::string>{"GET /health"});

    // The stream goes down. A frame that comes a second later moves the quiet streams' health
    // request past the tick, whose answer then finds the stream down.
    model->sse.stop();
    model->link.sseConnected.set(false);
    clearRequests();
    clock.advance(1s);
    const std::int64_t seq = model->picture.latestFrame.peek() ? model->picture.latestFrame.peek()->seq : -1;
    ASSERT_TRUE(waitUntil(
        [&] { return model->picture.latestFrame.peek() && model->picture.latestFrame.peek()->seq != seq; }));
    clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return indexOf(paths(), "GET /state") >= 0; }));
    passMarker();
    EXPECT_EQ(distinctPaths(), (std::vector<std::string>{"GET /health", "GET /state"}));

    // A failed health read marks the link down; the next tick is a whole connect again.
    control("fail", QJsonObject{{"path", "/api/v1/health"}, {"status", 503}, {"times", 0}});
    clock.advance(6s);
    ASSERT_TRUE(
        waitUntil([&] { return model->link.connection.peek().kind() == Connection::Kind::disconnected; }));
    EXPECT_TRUE(model->picture.liveTracks.peek().empty());
    control("reset", QJsonObject{});
    clock.advance(6s);
    ASSERT_TRUE(waitUntil([&] { return model->link.sseConnected.peek(); }, 30s));
    EXPECT_GE(indexOf(paths(), "GET /processor"), 0);
}

TEST_F(EngineLinkTest, TheLastFrameOfAnEngineThatStoppedGrowsOlder) {
    build();
    model->start();
    ASSERT_TRUE(waitUntil([&] { return model->link.sseConnected.peek(); }, 30s));
    settle();
    ASSERT_TRUE(model->link.state.peek() && model->link.state.peek()->capture &&
                model->link.state.peek()->capture->lastFrameAgeS);
    clock.advance(1s);
    EXPECT_EQ(model->lastFrameAge(), model->link.state.peek()->capture->lastFrameAgeS)
        << "states keep coming while the event stream is up";

    // Whoever shows the age hears of it every second while it grows.
    int refreshes = 0;
    platform::ObservationTracker shown([&] {
        ++refreshes;
        (void)model->lastFrameAge();
    });
    shown.refreshNow();
    engine.stop();
    ASSERT_TRUE(waitUntil([&] { return !model->link.sseConnected.peek(); }));
    const double stopped = model->lastFrameAge().value_or(-1);
    refreshes = 0;
    clock.advance(3s);
    EXPECT_NEAR(model->lastFrameAge().value_or(0) - stopped, 3, 0.01);
    ASSERT_TRUE(waitUntil([&] { return refreshes >= 1; }));

    // The next health tick finds no engine; what it last said is kept and goes on ageing.
    clock.advance(2s);
    ASSERT_TRUE(
        waitUntil([&] { return model->link.connection.peek().kind() == Connection::Kind::disconnected; }));
    ASSERT_TRUE(model->link.state.peek());
    clock.advance(10s);
    EXPECT_NEAR(model->lastFrameAge().value_or(0) - stopped, 15, 0.01);
}

TEST_F(EngineLinkTest, TheIdentityCheckTellsItsOutcome) {
    struct Case {
        const char* name;
        int status;
        ProcessorStatus expected;
    };
    const Case cases[] = {
        {"401", 401, ProcessorStatus::unauthorized()},
        {"403", 403, ProcessorStatus::unauthorized()},
        {"404", 404, ProcessorStatus::unavailable(std::string(AppModel::processorEndpointMissingText))},
        {"500 with the engine's message", 500, ProcessorStatus::unavailable("Falha interna do motor.")},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control("fail",
                QJsonObject{{"path", "/api/v1/processor"},
                            {"status", c.status},
                            {"body", R"({"error":{"code":"x","message":"Falha interna do motor."}})"}});
        QCoro::waitFor(model->loadProcessor(model->link.api.peek()));
        EXPECT_EQ(model->link.processorStatus.peek(), c.expected);
        EXPECT_FALSE(model->link.processor.peek().has_value());
    }

    // A remote profile without a confirmed id is unpaired; one confirmed for another engine is a
    // mismatch that carries the answering id.
    AppModel& remoteModel = build([&](connection::ProcessorStore& store) {
        store.upsert(remote("prof_b"));
        store.select("prof_b");
    });
    QCoro::waitFor(remoteModel.loadProcessor(remoteModel.link.api.peek()));
    EXPECT_EQ(remoteModel.link.processorStatus.peek(), ProcessorStatus::unpaired());
}

TEST_F(EngineLinkTest, AReadOnlyProfileIsNeverAskedForSettingsProvidersOrLinks) {
    ASSERT_NO_FATAL_FAILURE(connectWithReadKey());
    EXPECT_TRUE(model->isReadOnly());
    const std::vector<std::string> log = paths();
    EXPECT_GE(indexOf(log, "GET /events"), 0);
    for (const char* refused : {"GET /settings", "GET /providers", "GET /peers"}) {
        EXPECT_EQ(indexOf(log, refused), -1) << refused;
    }
}

// Looking at a screen whose reads a read key does not allow is no failure: nothing is sent and no
// notice is posted, each time the screen asks again.
TEST_F(EngineLinkTest, ReadsAReadKeyDoesNotAllowPostNoNotice) {
    ASSERT_NO_FATAL_FAILURE(connectWithReadKey());
    model->clearNotices();
    clearRequests();
    for (int shown = 0; shown < 2; ++shown) {
        QCoro::waitFor(model->loadValidationRuns());
        QCoro::waitFor(model->refreshDetectionTuning());
    }
    EXPECT_TRUE(model->noticeBoard.notices.peek().items.empty())
        << model->noticeBoard.notices.peek().items.front().text;
    for (const char* refused : {"GET /validation/runs", "GET /settings"}) {
        EXPECT_EQ(indexOf(paths(), refused), -1) << refused;
    }

    // An engine's own failure of the same reads on a writable link is still reported.
    AppModel& writable = build([](connection::ProcessorStore& store) { store.select("prof_local"); });
    ASSERT_FALSE(writable.isReadOnly());
    connectFully();
    settle();
    writable.clearNotices();
    control("fail", QJsonObject{{"path", "/api/v1/validation/runs"}, {"status", 500}});
    QCoro::waitFor(writable.loadValidationRuns());
    ASSERT_EQ(writable.noticeBoard.notices.peek().items.size(), 1u);
    EXPECT_EQ(writable.noticeBoard.notices.peek().items.front().text.rfind("Validação: ", 0), 0u);
}

// An engine that still answers its health but refuses the stored token is linked, and its
// identity reads as refused: after a connect, and on a tick that finds the token refused between
// two connects (the engine restarted with another token in less than a tick).
TEST_F(EngineLinkTest, ARefusedTokenIsToldAsSuchAndNeverLeftConfirmed) {
    const auto identity = engine.request("GET", "/api/v1/processor");
    const std::string processorID =
        QJsonDocument::fromJson(identity.body).object().value("id").toString().toStdString();
    ASSERT_FALSE(processorID.empty());
    control("token", QJsonObject{{"token", "o-de-antes"}});
    build([&](connection::ProcessorStore& store) {
        Profile profile = remote("prof_b");
        profile.confirmedProcessorID = processorID;
        profile = store.upsert(profile);
        store.setToken("o-de-antes", profile);
        store.select("prof_b");
    });
    model->start();
    ASSERT_TRUE(
        waitUntil([&] { return model->link.sseConnected.peek() && model->picture.latestFrame.peek(); }, 30s));
    settle();
    ASSERT_EQ(model->link.processorStatus.peek(), ProcessorStatus::identified());
    EXPECT_EQ(model->frozenPictureAge(), std::nullopt) << "a picture the engine renews";

    // The engine now takes another token; the stream it had drops with the restart.
    control("token", QJsonObject{{"token", "o-de-agora"}});
    model->sse.stop();
    model->link.sseConnected.set(false);
    clock.advance(6s);
    ASSERT_TRUE(
        waitUntil([&] { return model->link.processorStatus.peek() == ProcessorStatus::unauthorized(); }));
    EXPECT_TRUE(model->link.connection.peek().isConnected());
    EXPECT_FALSE(model->link.processor.peek().has_value());
    // The picture the refused token left on screen is told as old, or gone.
    EXPECT_TRUE(!model->picture.latestFrame.peek() || model->frozenPictureAge().has_value());

    // A connect of its own finds the same: the link is up and the token refused, not the engine away.
    // (A reconnect keeps the status it had: it is set back here to see it told again.)
    model->link.processorStatus = ProcessorStatus::identified();
    model->reconnect();
    ASSERT_TRUE(waitUntil([&] { return model->link.connection.peek().isConnected(); }));
    ASSERT_TRUE(
        waitUntil([&] { return model->link.processorStatus.peek() == ProcessorStatus::unauthorized(); }));
    settle();
    EXPECT_TRUE(model->link.connection.peek().isConnected());
    EXPECT_EQ(model->link.processorStatus.peek(), ProcessorStatus::unauthorized());

    // An engine that keeps even its health behind the token is shown away, and refusing it.
    control("fail", QJsonObject{{"path", "/api/v1/health"}, {"status", 401}, {"times", 0}});
    model->link.processorStatus = ProcessorStatus::identified();
    model->reconnect();
    ASSERT_TRUE(
        waitUntil([&] { return model->link.connection.peek().kind() == Connection::Kind::disconnected; }));
    EXPECT_EQ(model->link.processorStatus.peek(), ProcessorStatus::unauthorized());
    control("reset", QJsonObject{});
    control("token", QJsonObject{{"token", QJsonValue::Null}});
}

TEST_F(EngineLinkTest, ANewActiveSourceRereadsTheSourceListAtMostOnceEveryFiveSeconds) {
    build();
    connectFully();
    settle();
    // The engine sends its own state every few seconds, naming the source it really runs, and a
    // state that waits for a busy main thread gives way to a newer one: kept from sending its own,
    // the engine leaves each sent state the newest, so that every one of them is applied.
    control("quiet", QJsonObject{{"quiet", true}});
    clearRequests();
    const auto sourceReads = [&] {
        const std::vector<std::string> log = paths();
        return std::count(log.begin(), log.end(), "GET /sources");
    };
    // The full refresh found the active source listed a moment ago; that counts as a sync too.
    clock.advance(5s);
    // A source the engine has not listed yet: every resync finds it missing.
    emitMessage("state", QJsonObject{{"active_source_id", "src_nova"}});
    ASSERT_TRUE(waitUntil([&] { return sourceReads() == 1; }));
    clock.advance(1s);
    // Each message is handled once the model holds its uptime; a resync it asks for is sent before
    // the marker that follows.
    const auto handled = [&](double uptime) {
        return waitUntil(
            [&] { return model->link.state.peek() && model->link.state.peek()->uptimeS == uptime; });
    };
    emitMessage("state", QJsonObject{{"active_source_id", "src_nova"}, {"uptime_s", 2}});
    ASSERT_TRUE(handled(2));
    passMarker();
    EXPECT_EQ(sourceReads(), 1);
    clock.advance(3900ms);
    emitMessage("state", QJsonObject{{"active_source_id", "src_nova"}, {"uptime_s", 3}});
    ASSERT_TRUE(handled(3));
    passMarker();
    EXPECT_EQ(sourceReads(), 1) << "4.9 s after the last request";
    clock.advance(100ms);
    emitMessage("state", QJsonObject{{"active_source_id", "src_nova"}, {"uptime_s", 4}});
    ASSERT_TRUE(waitUntil([&] { return sourceReads() == 2; }));
}

TEST_F(EngineLinkTest, AnAnswerThatArrivesAfterAReconnectIsDropped) {
    build();
    connectFully();
    settle();
    const std::size_t noticesBefore = model->noticeBoard.notices.peek().items.size();

    // A mark the engine answers late, and a stop it refuses late.
    control("delay", QJsonObject{{"path", "/api/v1/events/mark"}, {"seconds", 0.8}});
    control("delay", QJsonObject{{"path", "/api/v1/capture/stop"}, {"seconds", 0.8}});
    control("fail", QJsonObject{{"path", "/api/v1/capture/stop"}, {"status", 500}});
    model->markEvent();
    model->stopCapture();
    ASSERT_TRUE(waitUntil([&] { return indexOf(paths(), "POST /events/mark") >= 0; }));
    const std::int64_t counter = model->epochs.counter;
    model->reconnect();
    EXPECT_EQ(model->epochs.counter, counter + 1);
    settle();
    ASSERT_TRUE(waitUntil([&] { return model->link.connection.peek().isConnected(); }));
    EXPECT_EQ(model->navigation.selection.peek(), Selection::none()) << "the late mark is not applied";
    EXPECT_EQ(model->noticeBoard.notices.peek().items.size(), noticesBefore)
        << "neither the mark nor the failure is posted";
}

TEST_F(EngineLinkTest, ASwitchClearsThePreviousEngineWhileAReconnectKeepsTheCatalog) {
    build([&](connection::ProcessorStore& store) { store.upsert(remote("prof_b")); });
    connectFully();
    settle();
    ASSERT_FALSE(model->catalog.events.peek().empty());
    EXPECT_EQ(model->epochs.counter, 1);

    // Reconnecting keeps what the engine told.
    model->reconnect();
    EXPECT_EQ(model->epochs.counter, 2);
    EXPECT_EQ(model->link.connection.peek(), Connection::unknown());
    EXPECT_FALSE(model->link.sseConnected.peek()) << "the model marks the stopped stream down itself";
    EXPECT_FALSE(model->catalog.events.peek().empty());
    EXPECT_FALSE(model->station.sources.peek().empty());
    EXPECT_TRUE(model->settings.engineSettings.peek().has_value());
    EXPECT_TRUE(model->link.linkedProcessors.peek().empty());
    ASSERT_TRUE(waitUntil([&] { return model->link.sseConnected.peek(); }, 30s));
    settle();

    // Switching drops it all.
    model->navigation.selection.set(Selection::event(model->catalog.events.peek().front().id));
    model->catalog.lastNarrator.set("linha");
    model->catalog.jobsByEvent.mutate([](auto& jobs) { jobs["e"] = records::AnalysisJob{}; });
    model->station.regionsSceneID.set("scn_1");
    model->navigation.inspectorPinnedToRecent.set(false);
    model->launch.launchNote.set("Conectado a um motor de outra pasta: /outra/pasta");
    const std::filesystem::path clips = ClipCache::prepareRoot();
    std::ofstream(clips / "evt_1-1.mp4") << "clip";
    ASSERT_TRUE(std::filesystem::exists(clips / "evt_1-1.mp4"));
    model->selectProfile("prof_b");
    EXPECT_EQ(model->epochs.counter, 3);
    EXPECT_EQ(model->epochs.current.profileID, "prof_b");
    EXPECT_EQ(model->link.api.peek()->generation(), model->epochs.current);
    EXPECT_EQ(model->link.selectedProfileID.peek(), "prof_b");
    EXPECT_EQ(model->store->selectedID(), "prof_b");
    EXPECT_EQ(model->link.connection.peek(), Connection::unknown());
    EXPECT_FALSE(model->link.sseConnected.peek());
    EXPECT_FALSE(model->link.health.peek().has_value());
    EXPECT_FALSE(model->link.processor.peek().has_value());
    EXPECT_EQ(model->link.processorStatus.peek(), ProcessorStatus::unknown());
    EXPECT_FALSE(model->link.state.peek().has_value());
    EXPECT_TRUE(model->station.sources.peek().empty());
    EXPECT_TRUE(model->catalog.events.peek().empty());
    EXPECT_EQ(model->catalog.eventsTotal.peek(), 0);
    EXPECT_EQ(model->catalog.eventsLoad.peek(), CatalogLoad::idle());
    EXPECT_EQ(model->catalog.eventsNextOffset.peek(), 0);
    EXPECT_TRUE(model->catalog.jobsByEvent.peek().empty());
    EXPECT_FALSE(model->catalog.lastNarrator.peek().has_value());
    EXPECT_FALSE(model->settings.engineSettings.peek().has_value());
    EXPECT_TRUE(model->station.scenesBySource.peek().empty());
    EXPECT_EQ(model->navigation.selection.peek(), Selection::none());
    EXPECT_FALSE(model->navigation.selectedSourceID.peek().has_value());
    EXPECT_FALSE(model->station.regionsSceneID.peek().has_value());
    EXPECT_TRUE(model->navigation.inspectorPinnedToRecent.peek());
    EXPECT_TRUE(model->link.linkedProcessors.peek().empty());
    EXPECT_FALSE(model->launch.launchNote.peek().has_value()) << "the note spoke of the previous engine";
    EXPECT_FALSE(std::filesystem::exists(clips)) << "no clip of the previous engine is left to play";
    ASSERT_FALSE(model->noticeBoard.notices.peek().items.empty());
    EXPECT_EQ(
        model->noticeBoard.notices.peek().items.front().text,
        "Processador: Servidor prof_b. O processador anterior continua trabalhando; este aplicativo apenas "
        "deixou de acompanhá-lo.");
    ASSERT_TRUE(waitUntil([&] { return model->link.connection.peek().isConnected(); }, 30s));
    settle();

    // Choosing the selected processor again while connected does nothing; an unknown id neither.
    model->selectProfile("prof_b");
    model->selectProfile("prof_nenhum");
    EXPECT_EQ(model->epochs.counter, 3);

    // Switching back still gets a new generation.
    model->selectProfile("prof_local");
    EXPECT_EQ(model->epochs.counter, 4);
    EXPECT_EQ(model->epochs.current.profileID, "prof_local");
    settle();
}

// The selected profile saved again (a new key proven in the sharing settings, a new name): a
// session with the processor it names is made again without closing what the operator has open;
// one that now names another processor starts afresh.
TEST_F(EngineLinkTest, ReopeningTheSessionOfTheSameProcessorKeepsTheOpenReview) {
    for (const bool sameProcessor : {true, false}) {
        SCOPED_TRACE(sameProcessor ? "same processor" : "the profile now names another processor");
        build();
        connectFully();
        settle();
        ASSERT_EQ(model->link.processorStatus.peek(), ProcessorStatus::identified());
        ASSERT_FALSE(model->catalog.events.peek().empty());
        const std::string reviewed = model->catalog.events.peek().front().id;
        model->openReview(reviewed);
        ASSERT_EQ(model->navigation.reviewEventID.peek(), reviewed);
        const std::int64_t counter = model->epochs.counter;

        Profile profile = *model->store->profile(model->link.selectedProfileID.peek());
        profile.name = "Estação renomeada";
        if (!sameProcessor) {
            profile.confirmedProcessorID = "proc_outro";
        }
        model->store->upsert(profile);
        model->refreshSession();
        EXPECT_EQ(model->epochs.counter, counter + 1) << "a new connection";
        EXPECT_EQ(model->link.api.peek()->generation(), model->epochs.current);
        if (sameProcessor) {
            EXPECT_EQ(model->navigation.reviewEventID.peek(), reviewed);
            EXPECT_FALSE(model->catalog.events.peek().empty());
            ASSERT_TRUE(waitUntil([&] { return model->link.sseConnected.peek(); }, 30s));
            settle();
            EXPECT_EQ(model->link.processorStatus.peek(), ProcessorStatus::identified());
            EXPECT_EQ(model->navigation.reviewEventID.peek(), reviewed) << "still open once connected";
            EXPECT_EQ(model->selectedProfile().name, "Estação renomeada");
        } else {
            EXPECT_FALSE(model->navigation.reviewEventID.peek().has_value());
            EXPECT_TRUE(model->catalog.events.peek().empty());
            ASSERT_TRUE(waitUntil(
                [&] { return model->link.processorStatus.peek().kind() == ProcessorStatus::Kind::mismatch; },
                30s));
            settle();
        }
        model.reset();
    }
}

TEST_F(EngineLinkTest, RemovingTheSelectedProfileFollowsTheStoresSelectionWithoutNotice) {
    build([&](connection::ProcessorStore& store) {
        store.upsert(remote("prof_b"));
        store.select("prof_b");
    });
    model->store->remove("prof_b");
    const std::size_t noticesBefore = model->noticeBoard.notices.peek().items.size();
    model->refreshProfiles();
    EXPECT_EQ(model->link.selectedProfileID.peek(), model->store->selectedID());
    EXPECT_EQ(model->epochs.current.profileID, model->store->selectedID());
    EXPECT_EQ(model->epochs.counter, 2);
    EXPECT_EQ(model->noticeBoard.notices.peek().items.size(), noticesBefore);
    settle();
}

// The engine answering at a paired profile's address is another one: its token goes no further.
TEST_F(EngineLinkTest, AMismatchedEngineGetsTheStoredTokenNoMore) {
    build([&](connection::ProcessorStore& store) {
        Profile profile = remote("prof_b");
        profile.confirmedProcessorID = "proc_outro";
        profile = store.upsert(profile);
        store.setToken("segredo-do-perfil", profile);
        store.select("prof_b");
    });
    clearRequests();
    platform::detach(model->connect());
    ASSERT_TRUE(waitUntil(
        [&] { return model->link.processorStatus.peek().kind() == ProcessorStatus::Kind::mismatch; }));
    ASSERT_TRUE(waitUntil([&] { return indexOf(paths(), "GET /events") >= 0; }));
    settle();
    ASSERT_TRUE(model->tokenWithheld());
    EXPECT_FALSE(model->link.api.peek()->token().has_value());

    // Only the calls that told the identity carried the token.
    const std::vector<LoggedRequest> log = requests(true);
    std::size_t identity = log.size();
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].path == "/processor" && log[i].authorization) {
            identity = i;
            break;
        }
    }
    ASSERT_LT(identity, log.size());
    for (std::size_t i = identity + 1; i < log.size(); ++i) {
        EXPECT_FALSE(log[i].authorization.has_value()) << log[i].method << " " << log[i].path;
    }
    EXPECT_EQ(indexOf(paths(true), "GET /events/stream"), -1) << "no stream for that engine";

    // Writes are refused with the reason.
    clearRequests();
    model->ackWake();
    settle();
    EXPECT_EQ(indexOf(paths(), "POST /engine/ack-wake"), -1);
    EXPECT_EQ(model->noticeBoard.notices.peek().items.front().text, LinkState::withheldWriteWarning);

    // Pairing again (a saved profile) lets the token go out again.
    Profile paired = *model->store->profile("prof_b");
    paired.confirmedProcessorID = model->link.processor.peek()->id;
    model->store->upsert(paired);
    model->refreshSession();
    EXPECT_FALSE(model->tokenWithheld());
    EXPECT_EQ(model->link.api.peek()->token(), std::optional<std::string>("segredo-do-perfil"));
    settle();
}

TEST_F(EngineLinkTest, ARemoteProfileWithAnUnusableAddressIsShownDisconnected) {
    build([&](connection::ProcessorStore& store) {
        Profile profile = remote("prof_b");
        profile.origin = "ftp://servidor";
        store.upsert(profile);
        store.select("prof_b");
    });
    clearRequests();
    QCoro::waitFor(model->connect());
    const std::optional<std::string> reason = model->link.connection.peek().error();
    ASSERT_TRUE(reason.has_value()) << "disconnected";
    EXPECT_EQ(*reason, connection::ProcessorEndpoint::parse("ftp://servidor", false).problem().message());
    EXPECT_TRUE(paths(true).empty()) << "nothing reached the local engine under the remote name";
}

} // namespace
} // namespace orvane::app::testing
