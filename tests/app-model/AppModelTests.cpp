/*
 * Checks a model built by the fixture: what it holds at birth, how it makes its stream requests,
 * when its values announce a change, and how link and capture state drive the capture watch, the
 * count of engine returns and the notices. Settings and profiles have to be stored before build(),
 * because the model takes them up as it is created. A test then assigns values or calls the stream
 * callbacks directly and reads the outcome with peek(). An Announcements object counts the changes
 * told from the moment it is made, so tests create it after their preparation.
 */
#include "ModelFixture.h"
#include "local-engine/AppIdentity.h"
#include "records/Equality.h"
#include "records/Source.h"

#include <QUrlQuery>

using namespace orvane::app;
using namespace orvane::app::testing;
using orvane::connection::PreviewFrame;
using orvane::connection::ProcessorStore;

namespace {

// The items keep the order they have in the address, so a comparison checks the order of the
// parameters as well as their values.
std::vector<std::pair<QString, QString>> queryItems(const QNetworkRequest& request) {
    std::vector<std::pair<QString, QString>> items;
    for (const auto& [name, value] : QUrlQuery(request.url()).queryItems()) {
        items.emplace_back(name, value);
    }
    return items;
}

} // namespace

using ModelCreation = ModelFixture;

TEST_F(ModelCreation, AFreshModel) {
    AppModel& m = build();
    EXPECT_EQ(m.link.connection.peek(), Connection::unknown());
    EXPECT_EQ(m.navigation.selection.peek(), Selection::none());
    EXPECT_EQ(m.navigation.section.peek(), Section::observe);
    EXPECT_TRUE(m.navigation.showInspector.peek());
    EXPECT_TRUE(m.navigation.inspectorPinnedToRecent.peek());
    EXPECT_EQ(m.catalog.eventsLoad.peek(), CatalogLoad::idle());
    EXPECT_EQ(m.link.processorStatus.peek(), ProcessorStatus::unknown());
    EXPECT_EQ(m.navigation.stationTab.peek(), StationTab::sources);
    EXPECT_EQ(m.navigation.memoryTab.peek(), MemoryTab::patterns);
    EXPECT_EQ(m.navigation.settingsTab.peek(), SettingsTab::general);
    EXPECT_EQ(m.settings.recordingEnabled.peek(), AppliedSetting<bool>(true));
    EXPECT_FALSE(m.link.sseConnected.peek());
    EXPECT_FALSE(m.link.previewConnected.peek());
    EXPECT_FALSE(m.localCaptureWatch.connected);
    // Building the model does not start it: the two stream flags, the capture watch and this one
    // are all still false.
    EXPECT_FALSE(m.started);
    EXPECT_TRUE(m.noticeBoard.notices.peek().items.empty());

    EXPECT_EQ(m.link.selectedProfileID.peek(), "prof_local");
    ASSERT_EQ(m.link.profiles.peek().size(), 1u);
    EXPECT_EQ(m.epochs.counter, 1);
    // The first client belongs to the first generation: the counter and the generation's last part
    // are both 1, and the client has to carry the same generation as the model.
    EXPECT_EQ(m.epochs.current, (orvane::connection::EndpointGeneration{"prof_local", localOrigin, 1}));
    ASSERT_TRUE(m.link.api.peek());
    EXPECT_EQ(m.link.api.peek()->generation(), m.epochs.current);
    EXPECT_EQ(m.link.api.peek()->baseURL().toString().toStdString(), localOrigin + "/api/v1");
    EXPECT_FALSE(m.link.api.peek()->isReadOnly());
}

TEST_F(ModelCreation, TakesTheSelectedProfileWithItsToken) {
    AppModel& m = build([&](ProcessorStore& store) {
        store.upsert(remote("prof_obs", "https://obs.example:8443"));
        // The profile has to be stored first: it is looked up here by its id and dereferenced at
        // once.
        store.setToken("segredo", *store.profile("prof_obs"));
        store.select("prof_obs");
    });
    EXPECT_EQ(m.link.selectedProfileID.peek(), "prof_obs");
    // The added profile stands beside the local one, which a fresh model has already.
    EXPECT_EQ(m.link.profiles.peek().size(), 2u);
    EXPECT_EQ(m.epochs.current,
              (orvane::connection::EndpointGeneration{"prof_obs", "https://obs.example:8443", 1}));
    EXPECT_EQ(m.link.api.peek()->baseURL().toString(), "https://obs.example:8443/api/v1");
    EXPECT_EQ(m.link.api.peek()->token(), "segredo");
}

TEST_F(ModelCreation, AGatewayProfileIsReadOnlyFromTheStart) {
    AppModel& m = build([&](ProcessorStore& store) {
        store.upsert(remote("prof_gw", "https://gw.example"));
        Profile linked = remote("gateway_prof_gw_peer1", "https://gw.example");
        linked.gatewayPeerID = "peer1";
        linked.gatewayProfileID = "prof_gw";
        store.upsert(linked);
        store.select(linked.id);
    });
    EXPECT_TRUE(m.link.api.peek()->isReadOnly());
    EXPECT_TRUE(m.isReadOnly());
    EXPECT_EQ(m.link.api.peek()->baseURL().toString(), "https://gw.example/api/v1/peers/peer1/proxy");
}

// A stored origin that cannot be used still gives a working client, but one that points at the
// default local address. The token was stored for another address, so it must not travel there.
TEST_F(ModelCreation, AnUnusableOriginFallsBackToTheLocalAddressWithoutTheToken) {
    AppModel& m = build([&](ProcessorStore& store) {
        store.upsert(remote("prof_bad", "not an address"));
        store.setToken("segredo", *store.profile("prof_bad"));
        store.select("prof_bad");
    });
    const std::string fallback = orvane::local_engine::AppIdentity::defaultLocalOrigin() + "/api/v1";
    EXPECT_EQ(m.link.api.peek()->baseURL().toString().toStdString(), fallback);
    EXPECT_EQ(m.link.api.peek()->token(), std::nullopt) << "the token goes only to its own address";
    // The generation keeps the profile's id and its origin as stored; the fallback shows only in
    // the base URL.
    EXPECT_EQ(m.link.api.peek()->generation(),
              (orvane::connection::EndpointGeneration{"prof_bad", "not an address", 1}));
}

TEST_F(ModelCreation, ReadsThePreferences) {
    ClientPrefs saved;
    saved.showSidebar = true;
    saved.previewFPS = 10;
    // Saved before build(), since the model reads the preferences when it is created; the
    // sidebar's state in the navigation comes from them too.
    saved.save(*defaults);
    AppModel& m = build();
    EXPECT_EQ(m.settings.prefs.peek().previewFPS, 10);
    EXPECT_TRUE(m.navigation.showSidebar.peek());
}

using StreamWiring = ModelFixture;

TEST_F(StreamWiring, ThePreviewRequestCarriesRateThenWidth) {
    ClientPrefs saved;
    saved.previewFPS = 10;
    saved.previewMaxWidth = 1280;
    saved.save(*defaults);
    AppModel& m = build();

    const std::optional<QNetworkRequest> request = m.preview.makeRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url().path(), "/api/v1/preview.mjpeg");
    // The list is compared in order: fps first, then max_width, both as decimal text.
    EXPECT_EQ(queryItems(*request),
              (std::vector<std::pair<QString, QString>>{{"fps", "10"}, {"max_width", "1280"}}));
    EXPECT_EQ(request->rawHeader("Accept"), "application/json");
    // In milliseconds, so one minute.
    EXPECT_EQ(request->transferTimeout(), 60'000);
    EXPECT_FALSE(request->hasRawHeader("Authorization")) << "no token, no Authorization";

    // A changed preference counts from the next connection attempt.
    m.settings.prefs.mutate([](ClientPrefs& p) { p.previewFPS = 4; });
    // The preference is read when the request is made, not when the model is built: the same maker
    // gave 10 before and gives 4 now. Looking at the front item is enough because the rate comes
    // first.
    EXPECT_EQ(queryItems(*m.preview.makeRequest()).front(), (std::pair<QString, QString>{"fps", "4"}));
}

TEST_F(StreamWiring, TheTokenGoesOnlyWhereThereIsOne) {
    AppModel& m = build([&](ProcessorStore& store) {
        store.upsert(remote("prof_obs", "https://obs.example"));
        store.setToken("segredo", *store.profile("prof_obs"));
        store.select("prof_obs");
    });
    // Both streams take address and token from the same client, so one set of expectations serves
    // the two requests.
    for (const std::optional<QNetworkRequest>& request : {m.sse.makeRequest(), m.preview.makeRequest()}) {
        ASSERT_TRUE(request);
        EXPECT_EQ(request->rawHeader("Authorization"), "Bearer segredo");
        EXPECT_EQ(request->url().host(), "obs.example");
    }
    const QNetworkRequest events = *m.sse.makeRequest();
    EXPECT_EQ(events.url().path(), "/api/v1/events/stream");
    EXPECT_FALSE(events.url().hasQuery()) << "the event stream carries no query at all";

    // After the client is replaced, the next attempt goes to the new client's address.
    m.link.api.set(std::make_shared<orvane::connection::APIClient>(
        QUrl("http://127.0.0.1:9000/api/v1"), std::nullopt,
        orvane::connection::EndpointGeneration{"prof_local", "x", 2}, false, clock));
    // The new client has another port and no token. A request that still carried the old header
    // would send the first engine's token to the second address.
    const QNetworkRequest next = *m.sse.makeRequest();
    EXPECT_EQ(next.url().port(), 9000);
    EXPECT_FALSE(next.hasRawHeader("Authorization"));
}

// The makers are copied out of the model and called after it is gone, as a late connection attempt
// might do. They have to notice that and return nothing instead of reaching into a destroyed
// model.
TEST_F(StreamWiring, NoRequestOnceTheModelIsGone) {
    build();
    orvane::connection::SSEClient::RequestMaker eventStream = model->sse.makeRequest;
    orvane::connection::PreviewStream::RequestMaker preview = model->preview.makeRequest;
    // Shows that the maker did work while the model lived, so the empty result below comes from
    // the model's end.
    ASSERT_TRUE(eventStream());
    model.reset();
    EXPECT_FALSE(eventStream());
    EXPECT_FALSE(preview());
}

TEST_F(StreamWiring, ConnectionFlagsComeFromTheStreamCallbacks) {
    AppModel& m = build();
    Announcements sse(m.link.sseConnected);
    m.sse.onConnected(true);
    EXPECT_TRUE(m.link.sseConnected.peek());
    m.sse.onConnected(false);
    m.sse.onConnected(false);
    EXPECT_FALSE(m.link.sseConnected.peek());
    // Three calls, two changes: false to true, then true to false.
    EXPECT_EQ(sse.count(), 2) << "the repeated false is silent";

    Announcements preview(m.link.previewConnected);
    m.preview.onConnected(true);
    m.preview.onConnected(true);
    // The flag was false at first, so the first true is a change and the second is not.
    EXPECT_EQ(preview.count(), 1);

    // Stopping reports nothing: the flag keeps its last value.
    m.preview.stop();
    EXPECT_TRUE(m.link.previewConnected.peek());
}

TEST_F(StreamWiring, FramesReachTheFrameHandler) {
    AppModel& m = build();
    PreviewFrame frame;
    frame.seq = 7;
    m.preview.onFrame(frame, {});
    // Checked before the next line dereferences it.
    ASSERT_TRUE(m.picture.latestFrame.peek());
    EXPECT_EQ(m.picture.latestFrame.peek()->seq, 7);
}

using Observation = ModelFixture;

TEST_F(Observation, EqualAssignmentsNotifyNobody) {
    AppModel& m = build();
    orvane::records::Health health;
    health.dataDir = "/dados";
    orvane::records::LinkedProcessor linked;
    linked.id = "peer1";
    orvane::records::Source source;
    source.id = "cam1";
    m.link.connection.set(Connection::disconnected("Recusado"));
    m.link.state.set(engineState("cam1", 3, "live"));
    m.link.health.set(health);
    m.link.linkedProcessors.set({linked});
    m.station.sources.set({source});
    m.navigation.selection.set(Selection::event("evt_1"));
    m.busyKeys.busy.set({"recording-enabled"});
    m.picture.liveCropBox.set(QRectF(1, 2, 3, 4));
    // Kept so that the very same client can be assigned again: shared pointers compare by address,
    // so an equal but separate client would count as a change.
    const std::shared_ptr<orvane::connection::APIClient> client = m.link.api.peek();

    // Made only now, so that the assignments above, which do change the values, are not counted.
    Announcements connection(m.link.connection), state(m.link.state), healthWatch(m.link.health),
        links(m.link.linkedProcessors), sources(m.station.sources), selection(m.navigation.selection),
        busy(m.busyKeys.busy), box(m.picture.liveCropBox), api(m.link.api);
    // The same values as above, mostly built anew: equality of content has to be enough to keep
    // the readers quiet.
    m.link.connection.set(Connection::disconnected("Recusado"));
    m.link.state.set(engineState("cam1", 3, "live"));
    m.link.health.set(health);
    m.link.linkedProcessors.set({linked});
    m.station.sources.set({source});
    m.navigation.selection.set(Selection::event("evt_1"));
    m.busyKeys.busy.set({"recording-enabled"});
    m.picture.liveCropBox.set(QRectF(1, 2, 3, 4));
    m.link.api.set(client);
    for (const Announcements* a :
         {&connection, &state, &healthWatch, &links, &sources, &selection, &busy, &box, &api}) {
        EXPECT_EQ(a->count(), 0);
    }

    m.link.connection.set(Connection::disconnected("Tempo esgotado"));
    EXPECT_EQ(connection.count(), 1) << "another error text is a change";
    health.dataDir = "/outros";
    // Only the data directory differs from the health assigned before, and one differing field is
    // enough to announce.
    m.link.health.set(health);
    EXPECT_EQ(healthWatch.count(), 1);
}

// The counterpart of the test above: these assignments and changes are announced without a
// comparison with the old value.
TEST_F(Observation, SomeMembersAlwaysNotify) {
    AppModel& m = build();
    Announcements prefs(m.settings.prefs), frame(m.picture.latestFrame), busy(m.busyKeys.busy),
        recording(m.settings.recordingEnabled), expanded(m.navigation.inspectorExpanded);
    m.settings.prefs.set(m.settings.prefs.peek());
    m.picture.latestFrame.set(std::nullopt);
    // The value is already empty here, so this announcement comes from the assignment alone, and
    // the count reaches 2.
    m.picture.latestFrame.set(std::nullopt);
    m.busyKeys.busy.mutate([](std::set<std::string>& keys) { keys.insert("addsource"); });
    // The key is in the set already, so the set stays as it was; mutate announces all the same.
    m.busyKeys.busy.mutate([](std::set<std::string>& keys) { keys.insert("addsource"); });
    m.settings.recordingEnabled.mutate([](AppliedSetting<bool>& setting) { setting.reset(); });
    m.setInspectorExpanded("medidas", false);
    EXPECT_EQ(prefs.count(), 1);
    EXPECT_EQ(frame.count(), 2);
    EXPECT_EQ(busy.count(), 2) << "an in-place change always notifies";
    EXPECT_EQ(recording.count(), 1);
    EXPECT_EQ(expanded.count(), 1);
}

// Whether a frame is held follows every assignment of the newest frame, and is told only when it
// changes: frames that follow one another tell nothing.
TEST_F(Observation, WhetherAFrameIsHeldIsToldOnlyWhenItChanges) {
    AppModel& m = build();
    Announcements present(m.picture.hasFrame);
    // Three frames in a row make one announcement, when the first of them arrives.
    for (const std::int64_t seq : {1, 2, 3}) {
        orvane::connection::PreviewFrame frame;
        frame.seq = seq;
        m.picture.latestFrame.set(frame);
    }
    EXPECT_TRUE(m.picture.hasFrame.peek());
    EXPECT_EQ(present.count(), 1);
    m.picture.latestFrame.set(std::nullopt);
    m.picture.latestFrame.set(std::nullopt);
    EXPECT_FALSE(m.picture.hasFrame.peek());
    // The first empty assignment takes the flag back to false and adds one; the second finds it
    // false already and adds none.
    EXPECT_EQ(present.count(), 2);
    // Assigning with the equals sign has to move the flag just as set does.
    m.picture.latestFrame = orvane::connection::PreviewFrame{};
    EXPECT_TRUE(m.picture.hasFrame.peek());
}

using ChangeHook = ModelFixture;

TEST_F(ChangeHook, RunsOnEveryAssignmentForTheLocalEngine) {
    AppModel& m = build();
    // The watch is kept only for a local engine, so the expectations below mean something only if
    // this holds.
    ASSERT_TRUE(m.engineIsLocal());
    m.link.state.set(engineState("cam1", 1, "live"));
    // The state was assigned before the link came up, so the hook has to read the stored state
    // when the connection changes, not only when the state does.
    m.link.connection.set(Connection::connected());
    EXPECT_EQ(m.localCaptureWatch, (LocalCaptureWatch{true, "live"}));

    // The hook runs although nothing changed and no reader is told.
    m.localCaptureWatch = LocalCaptureWatch{};
    Announcements connection(m.link.connection);
    m.link.connection.set(Connection::connected());
    EXPECT_EQ(connection.count(), 0);
    EXPECT_EQ(m.localCaptureWatch, (LocalCaptureWatch{true, "live"}));

    // An in-place change of the state runs it too.
    m.link.state.mutate([](std::optional<orvane::records::EngineState>& s) { s->capture->state = "paused"; });
    // Only the state was touched, and the watch still says connected: the hook puts both values
    // together each time it runs.
    EXPECT_EQ(m.localCaptureWatch, (LocalCaptureWatch{true, "paused"}));

    // Connected without a capture record, or without a state: connected, no capture state.
    m.link.state.set(engineState("cam1"));
    // Without its further arguments engineState gives a state that has no capture record.
    EXPECT_EQ(m.localCaptureWatch, (LocalCaptureWatch{true, std::nullopt}));
    m.link.state.set(std::nullopt);
    EXPECT_EQ(m.localCaptureWatch, (LocalCaptureWatch{true, std::nullopt}));

    // Not connected: nothing of the state counts.
    m.link.state.set(engineState("cam1", 1, "live"));
    for (const Connection& link :
         {Connection::connecting(), Connection::disconnected("x"), Connection::unknown()}) {
        m.link.connection.set(link);
        // The live state stays stored through all three links, yet the watch must show no capture
        // state for any of them.
        EXPECT_EQ(m.localCaptureWatch, (LocalCaptureWatch{false, std::nullopt}));
    }
}

TEST_F(ChangeHook, LeavesTheWatchAloneForARemoteEngine) {
    AppModel& m = build([&](ProcessorStore& store) {
        store.upsert(remote("prof_obs", "https://obs.example"));
        store.select("prof_obs");
    });
    ASSERT_FALSE(m.engineIsLocal());
    // A value that the hook would not leave standing: for a local engine the assignments below
    // would end in not connected and no capture state.
    m.localCaptureWatch = LocalCaptureWatch{true, "replaying"};
    m.link.state.set(engineState("cam1", 1, "live"));
    m.link.connection.set(Connection::disconnected("x"));
    EXPECT_EQ(m.localCaptureWatch, (LocalCaptureWatch{true, "replaying"}));
}

// Every time the engine answers again after the link was down or it was found silent, the count
// moves once; what failed to load while it was away is asked for again on that.
TEST_F(ChangeHook, CountsTheEngineReturns) {
    AppModel& m = build();
    const std::uint64_t start = m.link.engineReturns.peek();
    // The steps run in order on one model, each from where the one before left it. The expected
    // numbers are running totals since the start, not the increase of each step: silence leaves
    // the total at 1, and the answer after it makes it 2.
    const struct {
        const char* step;
        std::function<void()> change;
        std::uint64_t returns;
    } steps[] = {
        {"first link", [&] { m.link.connection.set(Connection::connected()); }, 1},
        {"found silent", [&] { m.link.engineNotAnswering.set(true); }, 1},
        {"answers again", [&] { m.link.engineNotAnswering.set(false); }, 2},
        {"the same link assigned again", [&] { m.link.connection.setAlways(Connection::connected()); }, 2},
        {"link lost", [&] { m.link.connection.set(Connection::disconnected("fora")); }, 2},
        {"reconnecting", [&] { m.link.connection.set(Connection::connecting()); }, 2},
        {"link back", [&] { m.link.connection.set(Connection::connected()); }, 3},
    };
    for (const auto& step : steps) {
        step.change();
        // Measured from the count before the first step, so the test does not depend on the number
        // a new model starts with.
        EXPECT_EQ(m.link.engineReturns.peek() - start, step.returns) << step.step;
    }
}

using ModelNotices = ModelFixture;

TEST_F(ModelNotices, AStoppedCaptureThatRunsAgainLeavesItsWarningRead) {
    AppModel& m = build();
    using orvane::notices::NoticeLevel;
    m.link.connection.set(Connection::connected());
    m.link.state.set(engineState("cam1", 1, "idle"));
    m.notify("Captura parada: nenhum evento será detectado até retomar.", NoticeLevel::warning,
             std::string("capture_stopped"));
    m.notify("Espaço baixo.", NoticeLevel::warning, std::string("disk_low"));
    // Also false when no notice has the code, so a false answer alone does not tell a read notice
    // from a removed one; the check of the number of items below settles that.
    const auto unread = [&](const std::string& code) {
        for (const auto& item : m.noticeBoard.notices.peek().items) {
            if (item.code == code) {
                return !item.read;
            }
        }
        return false;
    };
    m.link.state.set(engineState("cam1", 1, "idle"));
    EXPECT_TRUE(unread("capture_stopped")) << "still stopped";

    // A running capture seen over a link that is down says nothing of the engine's present.
    m.link.connection.set(Connection::disconnected("fora"));
    // The capture runs now, but the link is down, so the warning has to stay unread.
    m.link.state.set(engineState("cam1", 1, "live"));
    EXPECT_TRUE(unread("capture_stopped"));

    m.link.connection.set(Connection::connected());
    // The state is not assigned again: the live capture stored while the link was down counts as
    // soon as the link is back.
    EXPECT_FALSE(unread("capture_stopped"));
    EXPECT_TRUE(unread("disk_low")) << "a warning of another cause stays";
    EXPECT_EQ(m.noticeBoard.notices.peek().items.size(), 2u) << "kept in the history";
    // The low disk warning is still unread and sets the level.
    EXPECT_EQ(m.noticeBoard.notices.peek().unreadWorstLevel(), NoticeLevel::warning);
}

TEST_F(ModelNotices, PostsReportsAndRunsTheToasts) {
    AppModel& m = build();
    m.notify("Salvo.");
    m.report(orvane::connection::APIError(500, std::nullopt, "Falha interna do motor"), "Salvar ajustes");
    m.report(orvane::connection::APIError(404, "not_found", "Não encontrado"));
    const auto& items = m.noticeBoard.notices.peek().items;
    ASSERT_EQ(items.size(), 3u);
    // The newest notice comes first: the last report is item 0 and the first message is item 2.
    EXPECT_EQ(items[0].text, "Não encontrado");
    // The error's own code, "not_found", does not become the code of the notice.
    EXPECT_EQ(items[0].code, std::nullopt);
    // The context given to report goes before the error's text with a colon; the report without a
    // context shows the text alone.
    EXPECT_EQ(items[1].text, "Salvar ajustes: Falha interna do motor");
    EXPECT_EQ(items[1].level, orvane::notices::NoticeLevel::error);
    EXPECT_EQ(m.noticeBoard.toastIDs.peek().size(), 3u);

    // Six seconds are enough for the plain message's toast to go, while those of the two errors
    // stay.
    clock.advance(std::chrono::seconds(6));
    EXPECT_EQ(m.noticeBoard.toastIDs.peek().size(), 2u) << "the information hid itself on the model's clock";
    m.dismissNotice(items[1].id);
    // Three notices less the dismissed one: the message whose toast hid itself is still in the
    // history.
    EXPECT_EQ(m.noticeBoard.notices.peek().items.size(), 2u);
    m.markNoticesRead();
    // Reading the notices leaves no level to show, though the notices themselves remain until they
    // are cleared.
    EXPECT_EQ(m.noticeBoard.notices.peek().unreadWorstLevel(), std::nullopt);
    m.clearNotices();
    EXPECT_TRUE(m.noticeBoard.toastIDs.peek().empty());
    EXPECT_TRUE(m.noticeBoard.notices.peek().items.empty());
}

TEST_F(ModelNotices, StoresTheNotificationPreferences) {
    AppModel& m = build();
    Announcements prefs(m.settings.prefs);
    m.setSound(true);
    m.setNotificationsEnabled(false);
    // One announcement for each setter.
    EXPECT_EQ(prefs.count(), 2);
    EXPECT_TRUE(m.settings.prefs.peek().soundOn);
    EXPECT_FALSE(m.settings.prefs.peek().notificationsOn);
    // Loaded afresh from the same store, which shows that the setters wrote the preferences and
    // did not only change the model's copy.
    const ClientPrefs stored = ClientPrefs::load(*defaults);
    EXPECT_TRUE(stored.soundOn);
    EXPECT_FALSE(stored.notificationsOn);
}
