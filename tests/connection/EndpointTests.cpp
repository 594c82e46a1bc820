// Every endpoint operation against the scripted server: what it sends (method, path, query items in
// order, body, headers) and how each kind of failed answer comes back, then the rules particular to
// single operations.

#include "AwaitTask.h"
#include "connection/APIClient.h"
#include "connection/TransportError.h"
#include "records/AnalysisJob.h"
#include "records/CalibrationReview.h"
#include "records/CameraDiscovery.h"
#include "records/CameraList.h"
#include "records/EngineSettings.h"
#include "records/EngineState.h"
#include "records/Equality.h"
#include "records/Event.h"
#include "records/EventContext.h"
#include "records/EventsPage.h"
#include "records/Health.h"
#include "records/LinkedProcessor.h"
#include "records/Pattern.h"
#include "records/ProbeResult.h"
#include "records/ProcessorIdentity.h"
#include "records/Provider.h"
#include "records/RawObject.h"
#include "records/ReplayMetadata.h"
#include "records/ReviewRevision.h"
#include "records/Scene.h"
#include "records/SceneContext.h"
#include "records/SceneRegion.h"
#include "records/SceneReviewItem.h"
#include "records/ServerShare.h"
#include "records/SettingsPatch.h"
#include "records/Source.h"
#include "records/TimeCalibration.h"
#include "records/Track.h"
#include "support/ScriptedHttpServer.h"

#include <boost/json/parse.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace std::chrono_literals;
using namespace orvane::connection;
using orvane::testing::awaitTask;
using orvane::testing::RecordedRequest;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;
namespace records = orvane::records;

namespace {

using Call = std::function<QCoro::Task<void>(APIClient&)>;

// Drives the operations of `APIClient` from one table of cases and then tests single operations
// whose rules do not fit it. `endpointCases` pairs each call with the requests it should send, the
// answers to play back and what an empty answer leads to. Three tests walk that table: one checks
// the requests with and without a token, one the failures, one what a read-only client may send.
// The queued answers are used up in order, so each case has to queue exactly what its operation
// will ask for and clear the recorded requests before it counts them.
boost::json::object objectOf(const char* json) {
    return boost::json::parse(json).as_object();
}

// The same JSON value, numbers compared by value (1 equals 1.0) and keys in any order.
bool sameJSON(const QByteArray& a, const QByteArray& b) {
    const auto va = records::decode<records::JSONValue>(a.toStdString());
    const auto vb = records::decode<records::JSONValue>(b.toStdString());
    // Both texts must decode before they are compared, so an unreadable body is unequal even to
    // itself and a broken request cannot pass as a match.
    return va.ok() && vb.ok() && *va == *vb;
}

// What an empty 204 answer leads to.
enum class OnEmpty {
    decodeError, // a record was expected: APIError "decode"
    success,     // the answer is not read
    readerError, // an untyped answer: the reader's own error, not an APIError
};

struct Exchange {
    QByteArray method;
    // The target is the path as it went over the wire, percent-encoding and query included, so the
    // order of the query items is part of the expectation.
    QByteArray target;
    std::optional<QByteArray> body; // none: no body and no Content-Type
    // An empty answer is played back as a 204, any other as a 200 with JSON.
    QByteArray answer;
    bool exactBody = true; // else compared as JSON values
};

// The exchanges stand in the order the operation sends them. The failure test replaces the answer
// to the first one, so `onEmpty` tells what an empty answer to that first request does.
struct EndpointCase {
    // Also the key by which the read-only test finds the case in its list of allowed operations; a
    // name changed here has to change there too.
    const char* name;
    Call call;
    std::vector<Exchange> exchanges;
    OnEmpty onEmpty;
};

// The smallest records the operations accept, shared by the cases that return the same kind; lists
// are made by putting brackets around them.
const QByteArray kEvent = R"({"id":"E1","label":"Luz"})";
const QByteArray kScene = R"({"id":"SC1","label":"Norte"})";
const QByteArray kPattern = R"({"id":"P1","kind":"ignore_zone"})";
const QByteArray kJob = R"({"id":"J1","state":"queued"})";

// Builds a new table at each call. The lambdas capture nothing and take the client as a parameter,
// so a case can be run again with any client. A new operation added here is covered by all three
// table tests, and the read-only test expects it to be refused unless its name is listed there.
std::vector<EndpointCase> endpointCases() {
    std::vector<EndpointCase> cases;
    auto add = [&](const char* name, Call call, std::vector<Exchange> exchanges, OnEmpty onEmpty) {
        cases.push_back(EndpointCase{name, std::move(call), std::move(exchanges), onEmpty});
    };

    // Health, identity, sharing, settings and providers.
    add(
        "health", [](APIClient& c) -> QCoro::Task<void> { co_await c.health(); },
        {{"GET", "/api/v1/health", std::nullopt, R"({"ok":true})"}}, OnEmpty::decodeError);
    add(
        "processor", [](APIClient& c) -> QCoro::Task<void> { co_await c.processor(); },
        {{"GET", "/api/v1/processor", std::nullopt, R"({"id":"proc_1"})"}}, OnEmpty::decodeError);
    // Two requests for one call: the identity has to match the expected "proc_1" and allow writing
    // before the list of shares is asked for. `SharingAdministratorChecksInOrder` takes the ways
    // in which this stops early.
    add(
        "verifySharingAdministrator",
        [](APIClient& c) -> QCoro::Task<void> { co_await c.verifySharingAdministrator("proc_1"); },
        {{"GET", "/api/v1/processor", std::nullopt, R"({"id":"proc_1","access":{"read_only":false}})"},
         {"GET", "/api/v1/shares", std::nullopt, R"({"items":[]})"}},
        OnEmpty::decodeError);
    // The spaces around the name are expected in the body as they were given: the client does not
    // trim.
    add(
        "createShare", [](APIClient& c) -> QCoro::Task<void> { co_await c.createShare(" Vizinho "); },
        {{"POST", "/api/v1/shares", QByteArray(R"({"name":" Vizinho "})"),
          R"({"id":"sh_1","name":" Vizinho ","scopes":["read"],"token":"k"})"}},
        OnEmpty::decodeError);
    // The body is compared byte for byte, so this case also fixes that "í" is sent as plain UTF-8
    // rather than as an escape, and that the keys come as name, url, token.
    add(
        "createPeer",
        [](APIClient& c) -> QCoro::Task<void> {
            co_await c.createPeer("Sítio", "http://10.0.0.5:8765", "rk");
        },
        {{"POST", "/api/v1/peers",
          QByteArray(R"({"name":"Sítio","url":"http://10.0.0.5:8765","token":"rk"})"),
          R"({"id":"peer_1","name":"Sítio","url":"http://10.0.0.5:8765","processor_id":"p2","scopes":[]})"}},
        OnEmpty::decodeError);
    add(
        "settings", [](APIClient& c) -> QCoro::Task<void> { co_await c.settings(); },
        {{"GET", "/api/v1/settings", std::nullopt, "{}"}}, OnEmpty::decodeError);
    add(
        "updateSettings",
        [](APIClient& c) -> QCoro::Task<void> {
            records::SettingsPatch patch;
            // `storage` is optional and empty in a new patch, so it has to be created before a
            // field in it can be set. Fields left unset stay out of the body, as the expected text
            // shows.
            patch.storage.emplace();
            patch.storage->pruneWorstFirst = true;
            co_await c.updateSettings(std::move(patch));
        },
        {{"PUT", "/api/v1/settings", QByteArray(R"({"storage":{"prune_worst_first":true}})"), "{}"}},
        OnEmpty::decodeError);
    // A patch with nothing in it is still sent, as `{}`; the client does not skip the request.
    add(
        "updateSettings with an empty patch",
        [](APIClient& c) -> QCoro::Task<void> { co_await c.updateSettings(records::SettingsPatch()); },
        {{"PUT", "/api/v1/settings", QByteArray("{}"), "{}"}}, OnEmpty::decodeError);
    add(
        "providers", [](APIClient& c) -> QCoro::Task<void> { co_await c.providers(); },
        {{"GET", "/api/v1/providers", std::nullopt, R"({"config":{"kind":"ollama"}})"}},
        OnEmpty::decodeError);

    // Sources, cameras, scenes and calibration.
    add(
        "patchSource with nested maps",
        [](APIClient& c) -> QCoro::Task<void> {
            // The identifier "src/1" holds a slash, which has to arrive as `%2F` so that it does
            // not add a path segment. The body is compared by value, since a number such as -23.5
            // can be written in more than one way.
            boost::json::object changes =
                objectOf(R"({"site":{"origin":"manual","lat":-23.5,"lon":-46.6,"elev_m":760}})");
            co_await c.patchSource("src/1", std::move(changes));
        },
        {{"PATCH", "/api/v1/sources/src%2F1",
          QByteArray(R"({"site":{"origin":"manual","lat":-23.5,"lon":-46.6,"elev_m":760}})"),
          R"({"id":"src/1"})", false}},
        OnEmpty::decodeError);
    // An offset of 0 is left out of the body altogether, while the next case shows 12.5 being sent
    // as `start_offset_s`.
    add(
        "activateSource without offset",
        [](APIClient& c) -> QCoro::Task<void> { co_await c.activateSource("S1", "live", 0); },
        {{"POST", "/api/v1/sources/S1/activate", QByteArray(R"({"replay_mode":"live"})"), "{}"}},
        OnEmpty::success);
    // The empty mode is sent as an empty string and not dropped, unlike the zero offset above. The
    // empty answer plays a 204 here, which this operation accepts because it does not read the
    // answer.
    add(
        "activateSource with offset",
        [](APIClient& c) -> QCoro::Task<void> { co_await c.activateSource("S1", "", 12.5); },
        {{"POST", "/api/v1/sources/S1/activate", QByteArray(R"({"replay_mode":"","start_offset_s":12.5})"),
          "", false}},
        OnEmpty::success);
    add(
        "putTimeCalibration",
        [](APIClient& c) -> QCoro::Task<void> {
            boost::json::object body = objectOf(
                R"({"latency_s":0.25,"uncertainty_s":0.1,"valid_for_s":86400,"method":"clock_in_frame"})");
            co_await c.putTimeCalibration("S1", std::move(body));
        },
        {{"PUT", "/api/v1/sources/S1/time-calibration",
          QByteArray(
              R"({"latency_s":0.25,"uncertainty_s":0.1,"valid_for_s":86400,"method":"clock_in_frame"})"),
          "{}", false}},
        OnEmpty::decodeError);
    // The request has no body, but the answer is read as a record, so an empty one counts as a
    // decode failure here and not as a success.
    add(
        "deleteTimeCalibration",
        [](APIClient& c) -> QCoro::Task<void> { co_await c.deleteTimeCalibration("S1"); },
        {{"DELETE", "/api/v1/sources/S1/time-calibration", std::nullopt, "{}"}}, OnEmpty::decodeError);
    // This POST has nothing to say and still carries `{}` with its content type, while
    // `revertReview`, `queryContext` and the cancel and forget calls send no body at all. The two
    // forms are not interchangeable in this table.
    add(
        "revalidateTimeCalibration",
        [](APIClient& c) -> QCoro::Task<void> { co_await c.revalidateTimeCalibration("S1"); },
        {{"POST", "/api/v1/sources/S1/time-calibration/revalidate", QByteArray("{}"), R"({"message":"ok"})"}},
        OnEmpty::readerError);
    add(
        "cameras", [](APIClient& c) -> QCoro::Task<void> { co_await c.cameras(); },
        {{"GET", "/api/v1/sources/cameras", std::nullopt, R"({"supported":true})"}}, OnEmpty::decodeError);
    add(
        "scenes", [](APIClient& c) -> QCoro::Task<void> { co_await c.scenes("S1"); },
        {{"GET", "/api/v1/sources/S1/scenes", std::nullopt, "[" + kScene + "]"}}, OnEmpty::decodeError);
    add(
        "newScene", [](APIClient& c) -> QCoro::Task<void> { co_await c.newScene("S1", "Nova cena"); },
        {{"POST", "/api/v1/sources/S1/scenes", QByteArray(R"({"label":"Nova cena"})"), kScene}},
        OnEmpty::decodeError);
    // The values pass through as given, the empty note included. The answer is a scene, not a
    // calibration.
    add(
        "newCalibration",
        [](APIClient& c) -> QCoro::Task<void> {
            boost::json::object values = objectOf(R"({"notes":"","fov_h_deg":90})");
            co_await c.newCalibration("S1", std::move(values));
        },
        {{"POST", "/api/v1/sources/S1/calibration", QByteArray(R"({"notes":"","fov_h_deg":90})"), kScene}},
        OnEmpty::decodeError);
    add(
        "scene", [](APIClient& c) -> QCoro::Task<void> { co_await c.scene("SC1"); },
        {{"GET", "/api/v1/scenes/SC1", std::nullopt, kScene}}, OnEmpty::decodeError);
    add(
        "putRegions",
        [](APIClient& c) -> QCoro::Task<void> {
            // Only three fields of the region are set, and only those three may appear in the
            // body. The polygon is a list of points, each of them a list of two numbers.
            records::SceneRegion region;
            region.id = "reg_abcdefgh";
            region.kind = "sky";
            region.polygon = std::vector<std::vector<double>>{{0, 0}, {1, 0}, {1, 0.5}};
            std::vector<records::SceneRegion> regions{region};
            co_await c.putRegions("SC1", std::move(regions));
        },
        {{"PUT", "/api/v1/scenes/SC1/regions",
          QByteArray(R"({"regions":[{"id":"reg_abcdefgh","kind":"sky","polygon":[[0,0],[1,0],[1,0.5]]}]})"),
          kScene, false}},
        OnEmpty::decodeError);
    // An empty list is sent as `"regions":[]`; leaving the key out would be a different request.
    add(
        "putRegions without regions",
        [](APIClient& c) -> QCoro::Task<void> {
            co_await c.putRegions("SC1", std::vector<records::SceneRegion>());
        },
        {{"PUT", "/api/v1/scenes/SC1/regions", QByteArray(R"({"regions":[]})"), kScene}},
        OnEmpty::decodeError);
    add(
        "calibrationReview",
        [](APIClient& c) -> QCoro::Task<void> {
            boost::json::object body = objectOf(R"({"record":true})");
            co_await c.calibrationReview("SC1", std::move(body));
        },
        {{"POST", "/api/v1/scenes/SC1/calibration-review", QByteArray(R"({"record":true})"), "{}"}},
        OnEmpty::decodeError);

    // Events, reviews and analysis.
    add(
        "events", [](APIClient& c) -> QCoro::Task<void> { co_await c.events(std::nullopt, 300, 0); },
        {{"GET", "/api/v1/events?limit=300&offset=0&order=desc", std::nullopt, R"({"items":[],"total":0})"}},
        OnEmpty::decodeError);
    // The source comes last in the query, and its space is written as `%20`, not as a plus sign.
    // The case before it shows that the item is missing altogether when no source is given, while
    // `order=desc` is there in both.
    add(
        "events of a source",
        [](APIClient& c) -> QCoro::Task<void> { co_await c.events("src norte", 50, 100); },
        {{"GET", "/api/v1/events?limit=50&offset=100&order=desc&source_id=src%20norte", std::nullopt,
          R"({"items":[],"total":0})"}},
        OnEmpty::decodeError);
    add(
        "event", [](APIClient& c) -> QCoro::Task<void> { co_await c.event("E1"); },
        {{"GET", "/api/v1/events/E1", std::nullopt, kEvent}}, OnEmpty::decodeError);
    // The answer is not read, so the 204 that the empty text stands for is a success.
    add(
        "protectEvent", [](APIClient& c) -> QCoro::Task<void> { co_await c.protectEvent("E1", false); },
        {{"POST", "/api/v1/events/E1/protect", QByteArray(R"({"protected":false})"), ""}}, OnEmpty::success);
    add(
        "eventTracks", [](APIClient& c) -> QCoro::Task<void> { co_await c.eventTracks("E1"); },
        {{"GET", "/api/v1/events/E1/tracks", std::nullopt, R"([{"id":"T1"}])"}}, OnEmpty::decodeError);
    add(
        "reviews", [](APIClient& c) -> QCoro::Task<void> { co_await c.reviews("E1"); },
        {{"GET", "/api/v1/events/E1/reviews", std::nullopt, R"([{"revision":1}])"}}, OnEmpty::decodeError);
    // The revision number goes into the path, and the POST has neither body nor content type.
    add(
        "revertReview", [](APIClient& c) -> QCoro::Task<void> { co_await c.revertReview("E1", 3); },
        {{"POST", "/api/v1/events/E1/reviews/3/revert", std::nullopt, "{}"}}, OnEmpty::success);
    // The answer may be an event or only a context, so it is first read untyped; this is why an
    // empty one gives the reader's own error. `kEvent` is a whole event, so one request is enough
    // here, and `QueryContextReadsAnEventOrAContext` covers the other shape.
    add(
        "queryContext", [](APIClient& c) -> QCoro::Task<void> { co_await c.queryContext("E1"); },
        {{"POST", "/api/v1/events/E1/context", std::nullopt, kEvent}}, OnEmpty::readerError);
    add(
        "requestAnalysis", [](APIClient& c) -> QCoro::Task<void> { co_await c.requestAnalysis("E1", true); },
        {{"POST", "/api/v1/events/E1/analysis", QByteArray(R"({"use_llm":true})"), kJob}},
        OnEmpty::decodeError);
    add(
        "analysisJob", [](APIClient& c) -> QCoro::Task<void> { co_await c.analysisJob("J1"); },
        {{"GET", "/api/v1/analysis/jobs/J1", std::nullopt, kJob}}, OnEmpty::decodeError);
    add(
        "cancelAnalysis", [](APIClient& c) -> QCoro::Task<void> { co_await c.cancelAnalysis("J1"); },
        {{"POST", "/api/v1/analysis/jobs/J1/cancel", std::nullopt, ""}}, OnEmpty::success);

    // Scene memory and validation runs.
    add(
        "patterns", [](APIClient& c) -> QCoro::Task<void> { co_await c.patterns("SC1"); },
        {{"GET", "/api/v1/scenes/SC1/patterns", std::nullopt, "[" + kPattern + "]"}}, OnEmpty::decodeError);
    // The rule is passed through with its nested `params`. It is compared by value because of the
    // 1.5 in it.
    add(
        "createPattern",
        [](APIClient& c) -> QCoro::Task<void> {
            boost::json::object rule = objectOf(
                R"({"kind":"recurring_blink","label":"Antena","params":{"period_s":1.5},"origin":"human_review"})");
            co_await c.createPattern("SC1", std::move(rule));
        },
        {{"POST", "/api/v1/scenes/SC1/patterns",
          QByteArray(
              R"({"kind":"recurring_blink","label":"Antena","params":{"period_s":1.5},"origin":"human_review"})"),
          kPattern, false}},
        OnEmpty::decodeError);
    add(
        "patchPattern",
        [](APIClient& c) -> QCoro::Task<void> {
            boost::json::object changes = objectOf(R"({"use_as_context":false})");
            co_await c.patchPattern("P1", std::move(changes));
        },
        {{"PATCH", "/api/v1/patterns/P1", QByteArray(R"({"use_as_context":false})"), kPattern}},
        OnEmpty::decodeError);
    add(
        "forgetPattern", [](APIClient& c) -> QCoro::Task<void> { co_await c.forgetPattern("P1"); },
        {{"POST", "/api/v1/patterns/P1/forget", std::nullopt, ""}}, OnEmpty::success);
    // Each item needs its `review`; `SmallAnswersAndUntypedObjects` shows that an item without one
    // fails the whole list.
    add(
        "sceneReviews", [](APIClient& c) -> QCoro::Task<void> { co_await c.sceneReviews("SC1"); },
        {{"GET", "/api/v1/scenes/SC1/reviews", std::nullopt,
          R"([{"event_id":"E1","review":{"revision":1}}])"}},
        OnEmpty::decodeError);
    add(
        "sceneContext", [](APIClient& c) -> QCoro::Task<void> { co_await c.sceneContext("SC1"); },
        {{"GET", "/api/v1/scenes/SC1/context", std::nullopt, R"({"patterns_active":2})"}},
        OnEmpty::decodeError);
    add(
        "validationRuns", [](APIClient& c) -> QCoro::Task<void> { co_await c.validationRuns(); },
        {{"GET", "/api/v1/validation/runs", std::nullopt, R"({"items":[]})"}}, OnEmpty::readerError);
    add(
        "validationRun", [](APIClient& c) -> QCoro::Task<void> { co_await c.validationRun("run_1"); },
        {{"GET", "/api/v1/validation/runs/run_1", std::nullopt, R"({"id":"run_1"})"}}, OnEmpty::readerError);
    // The two flags are given different values so that swapping them would show: `fast` is the
    // first and `annotate` the second.
    add(
        "startValidation",
        [](APIClient& c) -> QCoro::Task<void> { co_await c.startValidation("/videos/ref.mp4", true, false); },
        {{"POST", "/api/v1/validation/runs",
          QByteArray(R"({"path":"/videos/ref.mp4","fast":true,"annotate":false})"), R"({"id":"run_2"})"}},
        OnEmpty::readerError);
    return cases;
}

// The server lives as long as one test, so tests that loop over cases clear the recorded requests
// themselves before they count again.
class Endpoints : public ::testing::Test {
protected:
    void SetUp() override { server.start(); }

    // The default client has a token and may write; tests pass other values only where the token
    // or the read-only flag is what they are about.
    std::unique_ptr<APIClient> makeClient(std::optional<std::string> token = "tok", bool readOnly = false) {
        return std::make_unique<APIClient>(QUrl(server.origin() + "/api/v1"), std::move(token),
                                           EndpointGeneration{"prof_test", server.origin().toStdString(), 1},
                                           readOnly);
    }

    ScriptedHttpServer server;
};

TEST_F(Endpoints, WhatEachOperationSends) {
    for (const std::optional<std::string>& token :
         {std::optional<std::string>("tok"), std::optional<std::string>()}) {
        // The whole table runs twice. The only difference expected between the two runs is the
        // Authorization header.
        for (const EndpointCase& c : endpointCases()) {
            SCOPED_TRACE(std::string(c.name) + (token ? " with a token" : " without a token"));
            server.clearRequests();
            for (const Exchange& exchange : c.exchanges) {
                server.enqueue(exchange.answer.isEmpty() ? ScriptedResponse::http(204, "")
                                                         : ScriptedResponse::json(200, exchange.answer));
            }
            // Each case gets its own client, because a processor identity can change a client for
            // good and would then affect the cases after it.
            auto client = makeClient(token);
            const auto outcome = awaitTask(c.call(*client));
            ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
            // Fatal, since the loop below reads one recorded request for each expected exchange
            // and would otherwise run past the end.
            ASSERT_EQ(server.requestCount(), static_cast<int>(c.exchanges.size()));
            for (std::size_t i = 0; i < c.exchanges.size(); ++i) {
                const Exchange& expected = c.exchanges[i];
                const RecordedRequest& request = server.requests()[static_cast<int>(i)];
                EXPECT_EQ(request.method, expected.method);
                EXPECT_EQ(request.target, expected.target);
                EXPECT_EQ(request.header("Accept"), "application/json");
                if (token) {
                    EXPECT_EQ(request.header("Authorization"), "Bearer " + QByteArray::fromStdString(*token));
                } else {
                    EXPECT_FALSE(request.hasHeader("Authorization"));
                }
                // This header belongs to the provider change alone, which is why that operation
                // has a test of its own and is not in the table.
                EXPECT_FALSE(request.hasHeader("X-ORVX-Confirmation"));
                if (expected.body) {
                    EXPECT_EQ(request.header("Content-Type"), "application/json");
                    if (expected.exactBody) {
                        EXPECT_EQ(request.body, *expected.body);
                    } else {
                        EXPECT_TRUE(sameJSON(request.body, *expected.body)) << request.body.constData();
                    }
                } else {
                    // No content type may be announced for a missing body; an empty JSON object is
                    // a body and takes the branch above.
                    EXPECT_FALSE(request.hasHeader("Content-Type"));
                    EXPECT_TRUE(request.body.isEmpty());
                }
            }
        }
    }
}

TEST_F(Endpoints, HowEachOperationFails) {
    struct Failure {
        const char* name;
        ScriptedResponse response;
        int status;
        std::optional<std::string> code;
        // The message, with "<path>" standing for the request's engine path.
        std::string message;
    };
    // The first two have a JSON error body, and the code comes from it; without a message the text
    // falls back to the status. The next two have no such body, so the message is made from
    // status, path and, where there is one, the text of the answer.
    const Failure failures[] = {
        {"404 with an error body",
         ScriptedResponse::json(404, R"({"error":{"code":"not_found","message":"Não encontrado"}})"), 404,
         "not_found", "Não encontrado"},
        {"500 without a message", ScriptedResponse::json(500, R"({"error":{"code":"internal"}})"), 500,
         "internal", "Erro 500"},
        {"non-JSON 500", ScriptedResponse::http(500, "Traceback", "text/plain"), 500, std::nullopt,
         "HTTP 500 em <path>: Traceback"},
        {"empty 502", ScriptedResponse::http(502, "", ""), 502, std::nullopt, "HTTP 502 em <path>"},
        {"302", ScriptedResponse::http(302, "", "", {"Location: /api/v1/elsewhere"}), 302, "redirect_refused",
         APIError::redirectRefused(302).message},
    };
    for (const EndpointCase& c : endpointCases()) {
        const Exchange& first = c.exchanges.front();
        // "/api/v1" has 7 characters, so "/api/v1/events?limit=300&offset=0&order=desc" becomes
        // "/events". Percent-encoding stays: the message for "src/1" names "/sources/src%2F1".
        const std::string path = first.target.mid(7).split('?').front().toStdString(); // without "/api/v1"
        for (const Failure& f : failures) {
            SCOPED_TRACE(std::string(c.name) + ": " + f.name);
            server.clearRequests();
            // One answer is enough even for the operation with two requests, because a failure of
            // the first must keep the second from being sent. For the 302 the single request also
            // shows that the redirect is not followed.
            server.enqueue(f.response);
            auto client = makeClient();
            const auto outcome = awaitTask(c.call(*client));
            const auto error = outcome.errorAs<APIError>();
            ASSERT_TRUE(error.has_value()) << outcome.errorText();
            EXPECT_EQ(error->status, f.status);
            EXPECT_EQ(error->code, f.code);
            std::string message = f.message;
            if (const auto at = message.find("<path>"); at != std::string::npos) {
                // 6 is the length of "<path>"; messages without the placeholder are compared as
                // they stand.
                message.replace(at, 6, path);
            }
            EXPECT_EQ(error->message, message);
            EXPECT_EQ(server.requestCount(), 1);
        }
        {
            SCOPED_TRACE(std::string(c.name) + ": 204 then decode");
            server.clearRequests();
            server.enqueue(ScriptedResponse::http(204, ""));
            auto client = makeClient();
            const auto outcome = awaitTask(c.call(*client));
            // All operations get the same 204, and the outcome depends only on how each one reads
            // its answer.
            switch (c.onEmpty) {
            case OnEmpty::success:
                EXPECT_TRUE(outcome.succeeded()) << outcome.errorText();
                break;
            case OnEmpty::decodeError: {
                const auto error = outcome.errorAs<APIError>();
                ASSERT_TRUE(error.has_value()) << outcome.errorText();
                // The HTTP exchange itself went well, so the error carries 0 instead of the 204.
                EXPECT_EQ(error->status, 0);
                EXPECT_EQ(error->code, "decode");
                // Only the opening is fixed; what follows it depends on the record that could not
                // be read.
                EXPECT_TRUE(error->message.starts_with("Resposta inesperada do motor: ")) << error->message;
                break;
            }
            case OnEmpty::readerError:
                // The untyped readers let the `DecodeError` through unwrapped, so a caller that
                // catches only `APIError` does not see it. Both halves are checked to keep the two
                // kinds apart.
                EXPECT_FALSE(outcome.errorAs<APIError>().has_value()) << outcome.errorText();
                EXPECT_TRUE(outcome.errorAs<records::DecodeError>().has_value()) << outcome.errorText();
                break;
            }
        }
    }
}

TEST_F(Endpoints, ReadOnlyClientSendsOnlyWhitelistedReads) {
    // These are names from the table, not paths. Being a GET is not enough: `settings`,
    // `providers`, `analysisJob`, `sceneContext` and both validation reads are missing here and
    // have to be refused.
    const std::set<std::string> allowed = {"health",
                                           "processor",
                                           "cameras",
                                           "scenes",
                                           "scene",
                                           "events",
                                           "events of a source",
                                           "event",
                                           "eventTracks",
                                           "reviews",
                                           "patterns",
                                           "sceneReviews",
                                           "verifySharingAdministrator"};
    for (const EndpointCase& c : endpointCases()) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        const bool sent = allowed.contains(c.name) || c.name == std::string("verifySharingAdministrator");
        // An answer is queued only if a request is expected to use it up; one left over would be
        // given to the next case.
        if (sent) {
            server.enqueue(ScriptedResponse::json(200, c.exchanges.front().answer));
        }
        auto client = makeClient("read-key", true);
        const auto outcome = awaitTask(c.call(*client));
        if (c.name == std::string("verifySharingAdministrator")) {
            // The identity is read; the read-only key then cannot administer.
            const auto error = outcome.errorAs<APIError>();
            ASSERT_TRUE(error.has_value()) << outcome.errorText();
            // The identity played back says `"read_only":false`, so the refusal comes from the
            // client's own flag, and the shares are not asked for.
            EXPECT_EQ(error->code, "administrator_required");
            EXPECT_EQ(server.requestCount(), 1);
        } else if (allowed.contains(c.name)) {
            EXPECT_TRUE(outcome.succeeded()) << outcome.errorText();
            EXPECT_EQ(server.requestCount(), 1);
        } else {
            const auto error = outcome.errorAs<APIError>();
            ASSERT_TRUE(error.has_value()) << outcome.errorText();
            // The same status a server would give, but made by the client: the request count stays
            // at 0.
            EXPECT_EQ(error->status, 403);
            EXPECT_EQ(error->code, "read_only");
            EXPECT_EQ(server.requestCount(), 0);
        }
        server.dropConnections();
    }
}

// An identifier is one segment of the path, whatever it contains. Those that would vanish or climb
// when a URL is resolved ("", "." and "..") are refused before anything is sent; other characters
// are encoded.
TEST_F(Endpoints, IdentifiersAreOnePathSegment) {
    auto client = makeClient();
    for (const char* bad : {"", ".", ".."}) {
        SCOPED_TRACE(std::string("'") + bad + "'");
        // The calls cover GET, POST and DELETE, with the identifier at the end of the path and in
        // the middle of it. The vector also keeps the lambdas alive while their coroutines run,
        // which matters because `bad` is stored in the lambda and not in the coroutine.
        const std::vector<Call> calls = {
            [bad](APIClient& c) -> QCoro::Task<void> { co_await c.event(bad); },
            [bad](APIClient& c) -> QCoro::Task<void> { co_await c.scene(bad); },
            [bad](APIClient& c) -> QCoro::Task<void> { co_await c.deleteTimeCalibration(bad); },
            [bad](APIClient& c) -> QCoro::Task<void> { co_await c.forgetPattern(bad); },
            [bad](APIClient& c) -> QCoro::Task<void> { co_await c.cancelAnalysis(bad); },
            [bad](APIClient& c) -> QCoro::Task<void> { co_await c.validationRun(bad); },
        };
        for (const Call& call : calls) {
            const auto outcome = awaitTask(call(*client));
            const auto error = outcome.errorAs<APIError>();
            ASSERT_TRUE(error.has_value()) << outcome.errorText();
            EXPECT_EQ(error->code, "invalid_path_segment");
        }
    }
    EXPECT_EQ(server.requestCount(), 0);

    // A "/", "?" or "%" inside an identifier stays inside its segment.
    server.enqueue(ScriptedResponse::json(200, kEvent));
    const auto outcome = awaitTask(client->event("../settings?x=1%"));
    EXPECT_TRUE(outcome.succeeded()) << outcome.errorText();
    // The slash, question mark, equals sign and percent sign become %2F, %3F, %3D and %25, while
    // the two dots may stay, being only a part of the segment now.
    EXPECT_EQ(server.requests().front().target, "/api/v1/events/..%2Fsettings%3Fx%3D1%25");

    // On a read-only client the encoded path is what the whitelist judges.
    auto readOnly = makeClient("k", true);
    // With "E1" this operation is on the whitelist, so the refusal is due to the identifier, which
    // is judged as "a%2Fb".
    const auto refused = awaitTask(readOnly->eventTracks("a/b"));
    // If there was no `APIError`, the empty one put in its place makes the comparison fail instead
    // of reading a missing value.
    EXPECT_EQ(refused.errorAs<APIError>().value_or(APIError(0, {}, "")).code, "read_only");
    // The 1 is the event request from above, since the list has not been cleared; the refused call
    // added nothing.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(Endpoints, ProcessorIdentitySwitchesTheClientToReadOnlyForGood) {
    // One client goes through all the steps, because the order is the point: the same identity
    // with `"read_only":false` leaves it writable in the second step and read-only in the fifth.
    auto client = makeClient();
    struct Step {
        QByteArray identity;
        bool readOnlyAfter;
    };
    // {} and false leave it writable; true switches it; nothing switches it back.
    const Step steps[] = {{R"({"id":"p","access":{}})", false},
                          {R"({"id":"p","access":{"read_only":false}})", false},
                          {R"({"id":"p"})", false},
                          {R"({"id":"p","access":{"read_only":true}})", true},
                          {R"({"id":"p","access":{"read_only":false}})", true},
                          {R"({"id":"p"})", true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.identity.constData());
        server.enqueue(ScriptedResponse::json(200, step.identity));
        const auto outcome = awaitTask(client->processor());
        ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
        EXPECT_EQ(client->isReadOnly(), step.readOnlyAfter);
    }
    server.clearRequests();
    // The generic `data` call is used to show that the switch applies to the client as a whole and
    // not only to the named operations.
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
        const auto outcome = awaitTask(client->data(method, "/sources/S1", {}, QByteArray("{}")));
        EXPECT_EQ(outcome.errorAs<APIError>().value_or(APIError(0, {}, "")).code, "read_only") << method;
    }
    EXPECT_EQ(server.requestCount(), 0);
}

// The checks run from the identity over the right to administer to the engine's list of shares,
// and the first that fails ends the call. The number of requests tells how far it came: 1 if the
// identity or the key already ruled it out, 2 if the engine was asked for its shares.
TEST_F(Endpoints, SharingAdministratorChecksInOrder) {
    struct Case {
        const char* name;
        std::string expected;
        QByteArray identity;
        bool readOnlyClient;
        std::optional<ScriptedResponse> shares;
        int status;
        std::optional<std::string> code;
        int requests;
    };
    // The 409 and 403 errors are the client's own, since the server answers 200 to the identity.
    // An empty expected id does not stand for "any engine" but is a mismatch, and so is an answer
    // without an id. The 404 in the last case is the engine's and passes on unchanged.
    const Case cases[] = {
        {"empty expected identity", "", R"({"id":"proc_1"})", false, std::nullopt, 409, "identity_mismatch",
         1},
        {"identity without id", "proc_1", R"({"name":"x"})", false, std::nullopt, 409, "identity_mismatch",
         1},
        {"another engine", "proc_1", R"({"id":"proc_2"})", false, std::nullopt, 409, "identity_mismatch", 1},
        {"read-only by profile", "proc_1", R"({"id":"proc_1"})", true, std::nullopt, 403,
         "administrator_required", 1},
        {"read-only by the key", "proc_1", R"({"id":"proc_1","access":{"read_only":true}})", false,
         std::nullopt, 403, "administrator_required", 1},
        {"no sharing on the engine", "proc_1", R"({"id":"proc_1"})", false,
         ScriptedResponse::json(404, R"({"error":{"code":"not_found","message":"Rota desconhecida"}})"), 404,
         "not_found", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.enqueue(ScriptedResponse::json(200, c.identity));
        if (c.shares) {
            server.enqueue(*c.shares);
        }
        // A new client for each case, as the identity with `"read_only":true` would leave a shared
        // one read-only for the rest.
        auto client = makeClient("tok", c.readOnlyClient);
        const auto outcome = awaitTask(client->verifySharingAdministrator(c.expected));
        const auto error = outcome.errorAs<APIError>();
        ASSERT_TRUE(error.has_value()) << outcome.errorText();
        EXPECT_EQ(error->status, c.status);
        EXPECT_EQ(error->code, c.code);
        ASSERT_EQ(server.requestCount(), c.requests);
        EXPECT_EQ(server.requests().front().path, "/api/v1/processor");
    }
    // The loop looks only at status and code, so the two texts shown to the user are fixed here.
    EXPECT_EQ(APIError::identityMismatch().message,
              "Outro motor respondeu. Teste e confirme o pareamento deste perfil antes de autorizar o "
              "compartilhamento.");
    EXPECT_EQ(APIError::administratorRequired().message,
              "Esta chave permite apenas leitura. Use a chave de administrador deste servidor.");
}

// A provider change asks for a confirmation first, sends the PUT with it as a header, and reads
// the providers again if the PUT's answer has neither a config nor a status. Failing to get a
// confirmation does not stop the change: the PUT then goes without the header.
TEST_F(Endpoints, ProviderChangeCarriesItsConfirmation) {
    struct Case {
        const char* name;
        ScriptedResponse confirmation;
        // None means that the header must be missing, which is not the same as being there with an
        // empty value; the second case needs that difference.
        std::optional<QByteArray> header;
        ScriptedResponse put;
        // The answer to the extra GET. Where it is none, exactly two requests are expected.
        std::optional<ScriptedResponse> fallback;
        std::string kindReturned;
        bool statusReturned;
    };
    // A kind that the client never sent, so finding it in the result shows that it came from the
    // second read.
    const QByteArray fresh = R"({"config":{"kind":"fresh"}})";
    const Case cases[] = {
        {"confirmed", ScriptedResponse::json(200, R"({"confirmation":"c-123"})"), QByteArray("c-123"),
         ScriptedResponse::json(200, R"({"config":{"kind":"openai_compatible"}})"), std::nullopt,
         "openai_compatible", false},
        {"empty confirmation is sent empty", ScriptedResponse::json(200, R"({"confirmation":""})"),
         QByteArray(""), ScriptedResponse::json(200, R"({"config":{"kind":"ollama"}})"), std::nullopt,
         "ollama", false},
        {"confirmation refused", ScriptedResponse::json(404, R"({"error":{"code":"not_found"}})"),
         std::nullopt, ScriptedResponse::json(200, R"({"config":{"kind":"ollama"}})"), std::nullopt, "ollama",
         false},
        {"confirmation without the key", ScriptedResponse::json(200, "{}"), std::nullopt,
         ScriptedResponse::json(200, R"({"config":{"kind":"ollama"}})"), std::nullopt, "ollama", false},
        {"confirmation of the wrong type", ScriptedResponse::json(200, R"({"confirmation":5})"), std::nullopt,
         ScriptedResponse::json(200, R"({"config":{"kind":"ollama"}})"), std::nullopt, "ollama", false},
        {"answer without config or status", ScriptedResponse::json(200, R"({"confirmation":"c"})"),
         QByteArray("c"), ScriptedResponse::json(200, "{}"), ScriptedResponse::json(200, fresh), "fresh",
         false},
        {"answer that is not JSON", ScriptedResponse::json(200, R"({"confirmation":"c"})"), QByteArray("c"),
         ScriptedResponse::http(200, "ok", "text/plain"), ScriptedResponse::json(200, fresh), "fresh", false},
        {"answer with only a status", ScriptedResponse::json(200, R"({"confirmation":"c"})"), QByteArray("c"),
         ScriptedResponse::json(200, R"({"status":{}})"), std::nullopt, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.enqueue(c.confirmation);
        server.enqueue(c.put);
        if (c.fallback) {
            server.enqueue(*c.fallback);
        }
        auto client = makeClient();
        // Only three fields are set, and the expected body has just these, under the names `kind`,
        // `api_key` and `timeout_s`.
        records::ProviderConfig config;
        config.kind = "openai_compatible";
        config.apiKey = "sk-typed";
        config.timeoutS = 30;
        const auto outcome = awaitTask(client->updateProvider(config));
        ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
        // Fatal, because the lines below read the requests by position.
        ASSERT_EQ(server.requestCount(), c.fallback ? 3 : 2);
        const RecordedRequest& confirm = server.requests()[0];
        EXPECT_EQ(confirm.method, "POST");
        EXPECT_EQ(confirm.path, "/api/v1/providers/confirmation");
        EXPECT_TRUE(confirm.body.isEmpty());
        EXPECT_FALSE(confirm.hasHeader("Content-Type"));
        const RecordedRequest& put = server.requests()[1];
        EXPECT_EQ(put.method, "PUT");
        EXPECT_EQ(put.path, "/api/v1/providers");
        EXPECT_TRUE(sameJSON(put.body, R"({"kind":"openai_compatible","api_key":"sk-typed","timeout_s":30})"))
            << put.body.constData();
        EXPECT_EQ(put.header("X-ORVX-Confirmation"), c.header);
        if (c.fallback) {
            EXPECT_EQ(server.requests()[2].method, "GET");
            EXPECT_EQ(server.requests()[2].path, "/api/v1/providers");
        }
        // A missing config and a config without a kind both read as "", which is what the case
        // with only a status expects.
        EXPECT_EQ(outcome.value->config ? outcome.value->config->kind.value_or("") : "", c.kindReturned);
        EXPECT_EQ(outcome.value->status.has_value(), c.statusReturned);
    }

    // A failed PUT passes on.
    server.clearRequests();
    // The confirmation succeeds here, so the 409 can come only from the PUT; unlike a refused
    // confirmation it ends the operation with the engine's own error.
    server.enqueue(ScriptedResponse::json(200, R"({"confirmation":"c"})"));
    server.enqueue(
        ScriptedResponse::json(409, R"({"error":{"code":"confirmation_required","message":"Confirme"}})"));
    auto client = makeClient();
    const auto failed = awaitTask(client->updateProvider(records::ProviderConfig()));
    const auto error = failed.errorAs<APIError>();
    ASSERT_TRUE(error.has_value()) << failed.errorText();
    EXPECT_EQ(error->status, 409);
    EXPECT_EQ(error->code, "confirmation_required");
}

TEST_F(Endpoints, QueryContextReadsAnEventOrAContext) {
    auto client = makeClient();
    {
        SCOPED_TRACE("a whole event: no second request");
        server.enqueue(ScriptedResponse::json(200, R"({"id":"E1","context":{"status":"done"}})"));
        const auto outcome = awaitTask(client->queryContext("E1"));
        ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
        EXPECT_EQ(outcome.value->id, "E1");
        EXPECT_EQ(server.requestCount(), 1);
    }
    {
        SCOPED_TRACE("a context: the event is read again and takes exactly this context");
        server.clearRequests();
        // Without an id this is taken as a context and not as an event, so a second answer is
        // queued for the event itself.
        server.enqueue(ScriptedResponse::json(200, R"({"status":"done","matches":[]})"));
        server.enqueue(ScriptedResponse::json(
            200, R"({"id":"E1","label":"Luz","context":{"status":"old","reason":"x"}})"));
        const auto outcome = awaitTask(client->queryContext("E1"));
        ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
        ASSERT_EQ(server.requestCount(), 2);
        EXPECT_EQ(server.requests()[1].method, "GET");
        EXPECT_EQ(server.requests()[1].path, "/api/v1/events/E1");
        // The label is only in the second answer and the expected context only in the first, so
        // the result has to be put together from both. The old context's `reason` must be gone,
        // which a merge of the two would miss.
        EXPECT_EQ(outcome.value->label, "Luz");
        ASSERT_TRUE(outcome.value->context.has_value());
        // The expected value goes through the client's own decoding, so both sides of the
        // comparison are read by the same rules.
        records::EventContext expected =
            client->decode<records::EventContext>(R"({"status":"done","matches":[]})");
        EXPECT_TRUE(*outcome.value->context == expected);
    }
    {
        SCOPED_TRACE("an array: the reader's error, no second request");
        server.clearRequests();
        server.enqueue(ScriptedResponse::json(200, "[1,2]"));
        const auto outcome = awaitTask(client->queryContext("E1"));
        EXPECT_TRUE(outcome.errorAs<records::DecodeError>().has_value()) << outcome.errorText();
        EXPECT_EQ(server.requestCount(), 1);
    }
}

TEST_F(Endpoints, ValidationRunListShapes) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
        std::vector<std::string> ids; // "" for a run with an empty map
        bool fails;
    };
    // The shapes treat a stray element differently: in a bare array the 3 stays as a run with an
    // empty map, giving two runs, while in `items` the "x" is dropped, leaving "a" and "b". JSON
    // without a usable list gives an empty result and not an error.
    const Case cases[] = {
        {"array with an object and a number",
         ScriptedResponse::json(200, R"([{"id":"r1"},3])"),
         {"r1", ""},
         false},
        {"items with objects and a string",
         ScriptedResponse::json(200, R"({"items":[{"id":"a"},"x",{"id":"b"}]})"),
         {"a", "b"},
         false},
        {"items not an array falls to runs",
         ScriptedResponse::json(200, R"({"items":5,"runs":[{"id":"c"}]})"),
         {"c"},
         false},
        {"empty object", ScriptedResponse::json(200, "{}"), {}, false},
        {"items an object without runs", ScriptedResponse::json(200, R"({"items":{"id":"a"}})"), {}, false},
        {"a bare string", ScriptedResponse::json(200, R"("runs")"), {}, false},
        // Not JSON at all: an unreadable answer, not an empty list.
        {"not JSON", ScriptedResponse::http(200, "<html>", "text/html"), {}, true},
    };
    auto client = makeClient();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.answer);
        const auto outcome = awaitTask(client->validationRuns());
        if (c.fails) {
            EXPECT_TRUE(outcome.errorAs<records::DecodeError>().has_value()) << outcome.errorText();
            continue;
        }
        ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
        // Fatal, as the loop below uses the expected index on the actual list.
        ASSERT_EQ(outcome.value->size(), c.ids.size());
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            // The key is looked for before it is read, because `at` throws on a missing one, and a
            // run with an empty map has none.
            const records::JSONValue* id =
                (*outcome.value)[i].raw.count("id") ? &(*outcome.value)[i].raw.at("id") : nullptr;
            if (c.ids[i].empty()) {
                EXPECT_TRUE((*outcome.value)[i].raw.empty());
            } else {
                ASSERT_NE(id, nullptr);
                EXPECT_EQ(*id->stringValue(), c.ids[i]);
            }
        }
    }
    // An HTTP failure keeps its error and the engine's message; the leniency above applies only to
    // the shape of a successful answer.
    server.enqueue(ScriptedResponse::json(500, R"({"error":{"code":"internal","message":"Falhou"}})"));
    const auto failed = awaitTask(client->validationRuns());
    EXPECT_EQ(failed.errorAs<APIError>().value_or(APIError(0, {}, "")).message, "Falhou");
}

TEST_F(Endpoints, SmallAnswersAndUntypedObjects) {
    auto client = makeClient();
    // An empty list is a complete answer, unlike an empty body, which the table expects to fail
    // for this operation.
    server.enqueue(ScriptedResponse::json(200, "[]"));
    const auto scenes = awaitTask(client->scenes("S1"));
    ASSERT_TRUE(scenes.succeeded()) << scenes.errorText();
    EXPECT_TRUE(scenes.value->empty());

    server.enqueue(ScriptedResponse::json(200, "[]"));
    const auto tracks = awaitTask(client->eventTracks("E1"));
    ASSERT_TRUE(tracks.succeeded()) << tracks.errorText();
    EXPECT_TRUE(tracks.value->empty());

    // The item lacks its `review`. One incomplete record fails the whole list instead of being
    // skipped.
    server.enqueue(ScriptedResponse::json(200, R"([{"event_id":"E1"}])"));
    const auto reviews = awaitTask(client->sceneReviews("SC1"));
    EXPECT_EQ(reviews.errorAs<APIError>().value_or(APIError(0, {}, "")).code, "decode");

    // An untyped answer keeps the keys it came with, nested ones included, so the caller can read
    // both from `raw`.
    server.enqueue(ScriptedResponse::json(200, R"({"message":"Revalidada","time_calibration":{"x":1}})"));
    const auto revalidated = awaitTask(client->revalidateTimeCalibration("S1"));
    ASSERT_TRUE(revalidated.succeeded()) << revalidated.errorText();
    EXPECT_EQ(*revalidated.value->raw.at("message").stringValue(), "Revalidada");
    EXPECT_TRUE(revalidated.value->raw.contains("time_calibration"));

    // Valid JSON that is not an object gives a run with an empty map and no error, in contrast to
    // the empty body in the table, which is a `DecodeError`.
    server.enqueue(ScriptedResponse::json(200, "[1]"));
    const auto notObject = awaitTask(client->validationRun("r1"));
    ASSERT_TRUE(notObject.succeeded()) << notObject.errorText();
    EXPECT_TRUE(notObject.value->raw.empty());
}

} // namespace
