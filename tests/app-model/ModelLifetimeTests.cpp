// The model destroyed while its loops wait for the engine: the connect sequence, the full refresh,
// the health tick, the launch's health wait, the source resync, a re-read asked for by the event
// stream and the guarded writes. Once it is gone, no answer that comes later resumes into it and
// nothing more is asked of the engine. (Built with the sanitizers, a task that did resume into the
// freed model is reported at once.)

#include "app-model/LocalEngineFixture.h"
#include "records/Equality.h"
#include "support/MarkerRequest.h"

#include <algorithm>
#include <map>

using orvane::testing::RecordedRequest;
using orvane::testing::ScriptedResponse;
using namespace std::chrono_literals;

namespace orvane::app::testing {

namespace {

QByteArray answerFor(const QByteArray& path) {
    if (path == "/api/v1/health") {
        return R"({"ok": true, "supervisor": "app"})";
    }
    if (path == "/api/v1/processor") {
        return R"({"id": "proc_local", "name": "Motor local"})";
    }
    if (path == "/api/v1/state") {
        return R"({"active_source_id": "cam_new", "capture": {"state": "live"}})";
    }
    if (path == "/api/v1/sources") {
        return R"([{"id": "cam_old", "kind": "file"}])";
    }
    if (path == "/api/v1/events") {
        return R"({"items": [], "total": 0})";
    }
    if (path == "/api/v1/events/mark" || path == "/api/v1/events/E1") {
        return R"({"id": "E1"})";
    }
    if (path == "/api/v1/peers") {
        return R"({"items": []})";
    }
    return "{}";
}

class ModelLifetimeTest : public LocalEngineFixture {
protected:
    // Requests to this path are held until the test lets them go.
    QByteArray stalledPath;

    void SetUp() override {
        LocalEngineFixture::SetUp();
        server.setHandler([this](const RecordedRequest& request) {
            ScriptedResponse answer = ScriptedResponse::json(200, answerFor(request.path));
            return request.path == stalledPath ? answer.stalled(0) : answer;
        });
    }

    // A started model whose connect sequence ran to its end, with both streams stopped again.
    void buildStarted() {
        build();
        model->start();
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return requestsTo("/api/v1/events/stream") > 0; }));
        model->sse.stop();
        model->preview.stop();
        model->picture.previewPaused.set(true);
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    }

    // The requests other than the two streams' (whose stop may still be on its way).
    int engineCalls() const {
        return static_cast<int>(std::count_if(
            server.requests().begin(), server.requests().end(), [](const RecordedRequest& request) {
                return request.path != "/api/v1/events/stream" && request.path != "/api/v1/preview.mjpeg" &&
                       !orvane::testing::isMarker(request.path.toStdString());
            }));
    }

    // How many requests to `path` arrived after the first `from` requests.
    int requestsSince(qsizetype from, const QByteArray& path) const {
        return static_cast<int>(std::count_if(server.requests().begin() + from, server.requests().end(),
                                              [&](const RecordedRequest& r) { return r.path == path; }));
    }

    // Once `path` is held and every request sent alongside it arrived (all of them counted after the
    // first `from` requests: one arriving late would otherwise count as asked by the destroyed
    // model), destroys the model, lets every answer go and time pass; the engine is asked nothing
    // more.
    void destroyWhileWaitingFor(const QByteArray& path, const std::vector<QByteArray>& alongside = {},
                                qsizetype from = 0) {
        ASSERT_TRUE(orvane::testing::waitUntil(
            [&] {
                if (server.stalledCount() == 0) {
                    return false;
                }
                std::map<QByteArray, int> expected{{path, 1}};
                for (const QByteArray& other : alongside) {
                    ++expected[other];
                }
                return std::all_of(expected.begin(), expected.end(), [&](const auto& entry) {
                    return requestsSince(from, entry.first) >= entry.second;
                });
            },
            60s));
        const int asked = engineCalls();

        const std::weak_ptr<connection::APIClient> client = model->link.api.peek();
        model.reset();
        server.releaseStalled();
        // A timer the destroyed model left behind fires as the clock passes it.
        for (int step = 0; step < 10; ++step) {
            clock.advance(7s);
            ASSERT_TRUE(orvane::testing::settle());
        }
        // Every task that held the model's client ended, and the client with them; a request sent
        // after that comes after whatever they sent.
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return client.expired(); }));
        ASSERT_TRUE(orvane::testing::passMarker(std::make_shared<connection::APIClient>(
            server.url("/api/v1"), std::nullopt, connection::EndpointGeneration{"marker", "marker", 1},
            false)));
        EXPECT_EQ(engineCalls(), asked) << "the destroyed model asked the engine again";
        server.dropConnections();
    }
};

struct Case {
    const char* name;
    // The request the model comes to wait for, and those sent alongside it (a path once per request).
    QByteArray stalled;
    std::vector<QByteArray> alongside;
    // Whether the model is started (its connect sequence run) before the request is held.
    bool started;
    // Starts the loop that comes to wait (building the model first when it is not started).
    std::function<void()> act;
};

} // namespace

TEST_F(ModelLifetimeTest, NothingResumesIntoADestroyedModel) {
    const std::vector<Case> cases = {
        {"connect: the health answer",
         "/api/v1/health",
         {},
         false,
         [this] { platform::detach(build().connect()); }},
        {"connect: the identity", "/api/v1/processor", {}, false, [this] { build().start(); }},
        {"full refresh",
         "/api/v1/state",
         {"/api/v1/sources", "/api/v1/events"},
         false,
         [this] { platform::detach(build().connect()); }},
        {"full refresh: the settings read",
         "/api/v1/settings",
         {},
         false,
         [this] { platform::detach(build().connect()); }},
        // The same 6 s also bring the stream silence check's own health request.
        {"health tick", "/api/v1/health", {"/api/v1/health"}, true, [this] { clock.advance(6s); }},
        {"source resync",
         "/api/v1/sources",
         {},
         true,
         [this] { model->handleSSE("state", R"({"active_source_id": "cam_other"})"); }},
        {"re-read asked for by the event stream",
         "/api/v1/events/E1",
         {},
         true,
         [this] { model->handleSSE("analysis", R"({"id": "J1", "event_id": "E1", "state": "done"})"); }},
        {"guarded write: a command and its state re-read",
         "/api/v1/engine/ack-wake",
         {},
         true,
         [this] { model->ackWake(); }},
        {"guarded write: marking an event",
         "/api/v1/events/mark",
         {},
         true,
         [this] {
             // A live capture with a fresh frame, which the mark asks for.
             records::EngineState live;
             live.activeSourceId = "cam_new";
             live.capture = records::CaptureStatus{};
             live.capture->state = "live";
             live.capture->lastFrameAgeS = 0.5;
             model->link.state.set(live);
             model->markEvent();
         }},
        {"guarded write: an applied setting",
         "/api/v1/settings",
         {},
         true,
         [this] {
             model->editRecordingEnabled(false);
             model->applyRecordingEnabled();
         }},
        {"source activation",
         "/api/v1/sources/cam_old/activate",
         {},
         true,
         [this] { model->activateSource("cam_old", "realtime", 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        stalledPath.clear();
        if (c.started) {
            buildStarted();
        }
        stalledPath = c.stalled;
        const qsizetype from = server.requests().size();
        c.act();
        destroyWhileWaitingFor(c.stalled, c.alongside, from);
    }
}

TEST_F(ModelLifetimeTest, ALaunchWaitingForHealthEndsWithTheModel) {
    stalledPath = "/api/v1/health";
    build();
    choosePreferredProject(project("echo 'status=starting data_dir=/d/runtime'\nexit 3\n"));
    model->launchLocalEngine();
    destroyWhileWaitingFor("/api/v1/health");
}

} // namespace orvane::app::testing
