// The sleep guard in the model: fed by the selected local engine's link and state, or by a probe of
// the local engine while another processor is selected.

#include "app-model/LocalEngineFixture.h"
#include "app-model/SleepPolicy.h"
#include "records/Equality.h"

using orvane::testing::RecordedRequest;
using orvane::testing::ScriptedResponse;

namespace orvane::app::testing {

namespace {

// Fills in only the capture part of the state. Without a value, the capture is present but its
// state is unknown, which differs from having no capture at all.
records::EngineState capturing(std::optional<std::string> captureState) {
    records::EngineState state;
    state.capture = records::CaptureStatus{};
    state.capture->state = std::move(captureState);
    return state;
}

// The scripted server plays the local engine for the probes, while tests with the local engine
// selected write its state straight into the model.
class SleepGuardModelTest : public LocalEngineFixture {
protected:
    std::string localCapture = "live";
    // The handler reads this and the capture state at each request, so a test can change the
    // engine's answer between two probes.
    int stateStatus = 200;

    void SetUp() override {
        LocalEngineFixture::SetUp();
        server.setHandler([this](const RecordedRequest& request) {
            if (request.path == "/api/v1/state" && stateStatus == 200) {
                return ScriptedResponse::json(
                    200, QByteArray::fromStdString(R"({"capture": {"state": ")" + localCapture + R"("}})"));
            }
            // With the status at 200 only unknown paths reach this line and get a 404. With any
            // other status every path gets that status, as from an engine that is failing
            // altogether.
            return ScriptedResponse::json(stateStatus == 200 ? 404 : stateStatus, "{}");
        });
    }

    // Reads the inhibitor itself and not the model's flag, so the tests can check that the two
    // agree.
    bool held() const { return !inhibitor->held.empty(); }

    void buildWithRemoteSelected() {
        build([&](connection::ProcessorStore& store) {
            store.upsert(remote("prof_r", orvane::testing::closedRemoteOrigin()));
            store.select("prof_r");
        });
    }
};

} // namespace

TEST(SleepPolicyTest, OnlyALiveOrReplayingCaptureOfAnAnsweringEngine) {
    // The first value says whether the engine answers, the second is its capture state. The match
    // is exact, so "Live" does not count, and a live state without an answering engine holds
    // nothing.
    EXPECT_TRUE(SleepPolicy::shouldHold({true, "live"}));
    EXPECT_TRUE(SleepPolicy::shouldHold({true, "replaying"}));
    EXPECT_FALSE(SleepPolicy::shouldHold({true, "Live"}));
    EXPECT_FALSE(SleepPolicy::shouldHold({true, "paused"}));
    EXPECT_FALSE(SleepPolicy::shouldHold({true, std::nullopt}));
    EXPECT_FALSE(SleepPolicy::shouldHold({false, "live"}));
}

TEST_F(SleepGuardModelTest, SelectedLocalEngineHoldsWhileItCaptures) {
    build();
    model->link.connection.set(Connection::connected());
    model->link.state.set(capturing("live"));
    EXPECT_TRUE(held());
    EXPECT_TRUE(model->launch.keepingMacAwake.peek());
    EXPECT_EQ(inhibitor->reasons, std::vector<std::string>{"Orvane: captura ativa"});

    // The same verdict again takes no second hold.
    model->link.state.set(capturing("replaying"));
    // Going from live to replaying changes the state but not the verdict, so the count stays at
    // one.
    EXPECT_EQ(inhibitor->acquireCalls, 1);

    model->link.state.set(capturing("paused"));
    EXPECT_FALSE(held());
    EXPECT_FALSE(model->launch.keepingMacAwake.peek());

    model->link.state.set(capturing("Live"));
    EXPECT_FALSE(held());

    // The link goes down while the last state said live: released at once.
    model->link.state.set(capturing("live"));
    EXPECT_TRUE(held());
    model->link.connection.set(Connection::disconnected("caiu"));
    EXPECT_FALSE(held());
    EXPECT_FALSE(model->launch.keepingMacAwake.peek());
}

TEST_F(SleepGuardModelTest, RefusedHoldIsTriedAgainAtTheNextChange) {
    build();
    // A result other than 0 means the hold was refused, so the flag must stay false although the
    // capture is live.
    inhibitor->acquireResult = 7;
    model->link.connection.set(Connection::connected());
    model->link.state.set(capturing("live"));
    EXPECT_FALSE(model->launch.keepingMacAwake.peek());
    inhibitor->acquireResult = 0;
    // The same live state is set again. The verdict is still to hold, but nothing is held, so the
    // attempt must be repeated and not skipped as unchanged.
    model->link.state.set(capturing("live"));
    EXPECT_TRUE(model->launch.keepingMacAwake.peek());
}

TEST_F(SleepGuardModelTest, RemoteSelectedProbesTheLocalEngine) {
    buildWithRemoteSelected();
    runToEnd(model->refreshLocalSleepStateIfNeeded());
    EXPECT_TRUE(held());
    EXPECT_TRUE(model->launch.keepingMacAwake.peek());
    EXPECT_EQ(requestsTo("/api/v1/state"), 1);

    // The selected remote's own state does not touch the local watch.
    model->link.state.set(capturing("paused"));
    EXPECT_TRUE(held());

    // The local engine stops answering: the next probe releases.
    stateStatus = 500;
    runToEnd(model->refreshLocalSleepStateIfNeeded());
    EXPECT_FALSE(held());
    EXPECT_FALSE(model->launch.keepingMacAwake.peek());
}

TEST_F(SleepGuardModelTest, ProbesRunOneAtATime) {
    buildWithRemoteSelected();
    // Holds the first probe's answer back, which keeps that probe running while a second one is
    // asked for.
    server.setHandler([](const RecordedRequest&) {
        return ScriptedResponse::json(200, R"({"capture": {"state": "live"}})").stalled();
    });
    bool firstDone = false;
    // The model and the flag are parameters and not captures because the lambda is gone once this
    // statement ends, while the coroutine is still suspended. Parameters live in the coroutine's
    // own frame.
    platform::detach([](AppModel& m, bool& done) -> QCoro::Task<void> {
        co_await m.refreshLocalSleepStateIfNeeded();
        done = true;
    }(*model, firstDone));
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return server.stalledCount() == 1; }));
    // The second call ends while the first is still waiting, and the count shows that it sent
    // nothing.
    runToEnd(model->refreshLocalSleepStateIfNeeded());
    EXPECT_EQ(server.requestCount(), 1);

    server.releaseStalled();
    // The released answer must still be applied, and the coroutine has to finish before the flag
    // it refers to goes out of scope.
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return firstDone; }));
    EXPECT_TRUE(held());
}

TEST_F(SleepGuardModelTest, LocalProfileOffLoopbackReleasesWithoutARequest) {
    buildWithRemoteSelected();
    runToEnd(model->refreshLocalSleepStateIfNeeded());
    ASSERT_TRUE(held());

    // The profile is changed on a copy and takes effect when it is stored again.
    connection::ProcessorProfile local = model->store->localProfile();
    local.origin = "http://192.168.1.5:8765";
    model->store->upsert(local);
    runToEnd(model->refreshLocalSleepStateIfNeeded());
    EXPECT_FALSE(held());
    // The one request is the first probe's; the address outside loopback was ruled out before any
    // request was made.
    EXPECT_EQ(requestsTo("/api/v1/state"), 1);
}

TEST_F(SleepGuardModelTest, StartProbesAndEveryTickProbesAgain) {
    buildWithRemoteSelected();
    model->start();
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return held(); }));
    // Set before the clock moves, so the next probe is the one that finds the engine failing. Six
    // seconds on the test's clock are enough to bring a tick.
    stateStatus = 500;
    clock.advance(std::chrono::seconds(6));
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return !held(); }));
}

} // namespace orvane::app::testing
