// The request core against the scripted loopback server: what goes out, how every kind of answer
// comes back, redirects, the read-only refusal and the time-outs.

#include "AwaitTask.h"
#include "connection/APIClient.h"
#include "connection/TransportError.h"
#include "platform/Clock.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using namespace orvane::connection;
using orvane::testing::awaitTask;
using orvane::testing::RecordedRequest;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;

namespace probe {
// A small answer record for the decoding checks.
struct Answer {
    // The one required field. An answer without the key and an answer with null here fail with
    // different texts, which DecodeFailureTexts checks.
    std::string id;
    // Optional, so an answer without this key still decodes.
    std::optional<std::string> label;
    // Filled from the key count_n, while a decoding error names it by the member's own name,
    // countN. The type is integral, so 1.5 is rejected rather than rounded.
    std::optional<std::int64_t> countN;
};
// Makes the members visible to generic code by reflection. It has to stand in the struct's own
// namespace, and a field added to the struct but not to this list stays unknown to code that walks
// the description.
BOOST_DESCRIBE_STRUCT(Answer, (), (id, label, countN))
} // namespace probe

namespace {

// GoogleTest builds a new fixture for each test, so queued answers and recorded requests do not
// pass from one test to the next. Within a test they do add up, which is why the loops clear the
// requests on each round.
class APIClientCore : public ::testing::Test {
protected:
    // Runs before the test body, so the server is up by the time makeClient reads its origin.
    void SetUp() override { server.start(); }

    // Builds a client whose base address is the server's origin followed by basePath. The defaults
    // give a client without a token that may also write; tests override just the part they are
    // about.
    std::unique_ptr<APIClient> makeClient(std::optional<std::string> token = std::nullopt,
                                          bool readOnly = false, const QString& basePath = "/api/v1") {
        return std::make_unique<APIClient>(QUrl(server.origin() + basePath), std::move(token),
                                           EndpointGeneration{"prof_test", server.origin().toStdString(), 1},
                                           readOnly);
    }

    // Checks the count before handing out the request, so a call that was sent twice fails here.
    // The count runs from the last clearRequests, so a loop must clear before each call.
    const RecordedRequest& onlyRequest() {
        EXPECT_EQ(server.requestCount(), 1);
        return server.requests().front();
    }

    // Clients are locals of the test bodies and are therefore destroyed before this member, so the
    // server outlives them.
    ScriptedHttpServer server;
};

// Sends each row through a fresh client and compares what the server recorded with the row's
// expected target, headers and body.
TEST_F(APIClientCore, RequestShape) {
    struct Case {
        const char* name;
        std::optional<std::string> token;
        std::string method;
        std::string path;
        QueryItems query;
        std::optional<QByteArray> body;
        HeaderMap headers;
        QByteArray target;
        // An empty optional here or in contentType means that the header must be absent, which is
        // not the same as present with an empty value.
        std::optional<QByteArray> authorization;
        std::optional<QByteArray> contentType;
        QByteArray accept;
    };
    // Two rows fix the escaping. The query value "a+b c" goes out as a%2Bb%20c, because a bare
    // plus would be read as a space by a form-style parser. The path "a%2Fb c" goes out as
    // a%2Fb%20c: the escape already there is kept, not turned into %252F, and the space alone is
    // escaped. An empty token counts as no token, so no Authorization header is sent for it.
    const Case cases[] = {
        {"plain GET",
         std::nullopt,
         "GET",
         "/health",
         {},
         std::nullopt,
         {},
         "/api/v1/health",
         std::nullopt,
         std::nullopt,
         "application/json"},
        {"token",
         "secret-1",
         "GET",
         "/state",
         {},
         std::nullopt,
         {},
         "/api/v1/state",
         "Bearer secret-1",
         std::nullopt,
         "application/json"},
        {"empty token is none",
         "",
         "GET",
         "/state",
         {},
         std::nullopt,
         {},
         "/api/v1/state",
         std::nullopt,
         std::nullopt,
         "application/json"},
        {"body",
         std::nullopt,
         "POST",
         "/sources/S1/time-calibration/revalidate",
         {},
         QByteArray("{}"),
         {},
         "/api/v1/sources/S1/time-calibration/revalidate",
         std::nullopt,
         "application/json",
         "application/json"},
        {"POST without body",
         std::nullopt,
         "POST",
         "/patterns/P1/forget",
         {},
         std::nullopt,
         {},
         "/api/v1/patterns/P1/forget",
         std::nullopt,
         std::nullopt,
         "application/json"},
        {"DELETE without body",
         "t",
         "DELETE",
         "/sources/S1/time-calibration",
         {},
         std::nullopt,
         {},
         "/api/v1/sources/S1/time-calibration",
         "Bearer t",
         std::nullopt,
         "application/json"},
        {"caller content type is replaced",
         std::nullopt,
         "PUT",
         "/settings",
         {},
         QByteArray("{}"),
         {{"content-type", "text/plain"}},
         "/api/v1/settings",
         std::nullopt,
         "application/json",
         "application/json"},
        {"caller accept replaces the default",
         std::nullopt,
         "GET",
         "/events/stream",
         {},
         std::nullopt,
         {{"Accept", "text/event-stream"}},
         "/api/v1/events/stream",
         std::nullopt,
         std::nullopt,
         "text/event-stream"},
        {"query items in order",
         std::nullopt,
         "GET",
         "/events",
         {{"limit", "300"}, {"offset", "0"}, {"order", "desc"}, {"source_id", "a+b c"}},
         std::nullopt,
         {},
         "/api/v1/events?limit=300&offset=0&order=desc&source_id=a%2Bb%20c",
         std::nullopt,
         std::nullopt,
         "application/json"},
        {"query item without value",
         std::nullopt,
         "GET",
         "/recordings",
         {{"flag", std::nullopt}},
         std::nullopt,
         {},
         "/api/v1/recordings?flag",
         std::nullopt,
         std::nullopt,
         "application/json"},
        {"path without leading slash",
         std::nullopt,
         "GET",
         "events",
         {},
         std::nullopt,
         {},
         "/api/v1/events",
         std::nullopt,
         std::nullopt,
         "application/json"},
        {"escapes kept, other characters escaped",
         std::nullopt,
         "GET",
         "/events/a%2Fb c",
         {},
         std::nullopt,
         {},
         "/api/v1/events/a%2Fb%20c",
         std::nullopt,
         std::nullopt,
         "application/json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // The answer is queued before the call, so it is ready when the request arrives.
        server.enqueue(ScriptedResponse::json(200, R"({"ok":true})"));
        auto client = makeClient(c.token);
        const auto outcome = awaitTask(client->data(c.method, c.path, c.query, c.body, c.headers));
        // Fatal on purpose: after a failure the value is empty and the next line would dereference
        // it.
        ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
        EXPECT_EQ(*outcome.value, R"({"ok":true})");
        const RecordedRequest& request = onlyRequest();
        EXPECT_EQ(request.method, QByteArray::fromStdString(c.method));
        EXPECT_EQ(request.target, c.target);
        // Compares optionals, so a header sent where the row expects none fails as much as a wrong
        // value does.
        EXPECT_EQ(request.header("Authorization"), c.authorization);
        EXPECT_EQ(request.header("Content-Type"), c.contentType);
        EXPECT_EQ(request.header("Accept"), c.accept);
        // The engine is asked for Portuguese, by the application under its own name.
        EXPECT_EQ(request.header("Accept-Language"), QByteArray("pt-BR, pt;q=0.9"));
        // A missing header becomes an empty string, which fails the prefix check instead of being
        // dereferenced.
        EXPECT_TRUE(request.header("User-Agent").value_or("").startsWith("Orvane"))
            << request.header("User-Agent").value_or("(none)").constData();
        EXPECT_EQ(request.body, c.body.value_or(QByteArray()));
        // A lookup by name yields one value and would hide a duplicate, so the raw list is
        // counted. The comparison ignores case because one row passes "content-type" in lower
        // case, which must be replaced rather than sent beside the client's own.
        const auto contentTypes =
            std::count_if(request.headers.begin(), request.headers.end(), [](const auto& h) {
                return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
            });
        // At most one, not exactly one: requests without a body carry no Content-Type.
        EXPECT_LE(contentTypes, 1);
    }
}

// Checks addresses only; nothing is sent. The base ends in a slash here, and paths with or without
// a leading slash must still be joined by a single one.
TEST_F(APIClientCore, UrlComposition) {
    auto client = makeClient(std::nullopt, false, "/api/v1/");
    EXPECT_EQ(client->url("events").toString(), server.origin() + "/api/v1/events");
    // An empty query list must not leave a bare question mark at the end.
    EXPECT_EQ(client->url("/events", {}).toString(), server.origin() + "/api/v1/events");
    EXPECT_EQ(client->url("/preview.mjpeg", {{"fps", "5"}, {"max_width", "960"}}).toString(),
              server.origin() + "/api/v1/preview.mjpeg?fps=5&max_width=960");

    // A read-only client checks the path while composing the address. A path it does not permit
    // becomes invalid_path under the same base, so /settings is not reachable even by a caller
    // that uses url() without data().
    auto gateway = makeClient("k", true, "/api/v1/peers/peer_1/proxy");
    EXPECT_EQ(gateway->url("/settings").toString(),
              server.origin() + "/api/v1/peers/peer_1/proxy/invalid_path");
    EXPECT_EQ(gateway->url("/events/stream").toString(),
              server.origin() + "/api/v1/peers/peer_1/proxy/events/stream");
    // The text starts with the permitted /events/, but %2F decodes to a slash, and "..", once
    // resolved, would lead to /settings. The escaped form has to be refused like the plain one.
    EXPECT_EQ(gateway->url("/events/..%2Fsettings").toString(),
              server.origin() + "/api/v1/peers/peer_1/proxy/invalid_path");
    EXPECT_EQ(gateway->authHeaders(), (HeaderMap{{"Authorization", "Bearer k"}}));
    // An empty token gives no header at all, matching the "empty token is none" row of
    // RequestShape.
    EXPECT_TRUE(makeClient("")->authHeaders().empty());
}

// Each row is one answer and the status, code and message it must turn into. The message comes
// from the error object when that can be read, and otherwise is built from the status, the path
// and the start of the body.
TEST_F(APIClientCore, FailedAnswersBecomeAPIErrors) {
    const QByteArray plain300(300, 'x');
    // 199 ASCII bytes, then a two-byte character across byte 200.
    const QByteArray cutCharacter = QByteArray(199, 'a') + "ção";
    // An engine's error answer with long details, under and over the error body's cap.
    const auto longError = [](qsizetype detailBytes) {
        // The message stands before the details, so a quote of the first bytes shows readable text
        // however long the details are.
        return R"({"error":{"code":"invalid","message":"Lista recusada","details":")" +
               QByteArray(detailBytes, 'd') + R"("}})";
    };
    // The details alone fill the cap, so the JSON around them pushes the whole body over it. The
    // 200,000-byte variant in the table stays under the cap and is still parsed.
    const QByteArray overCap = longError(APIClient::maxErrorBodyBytes);
    struct Case {
        const char* name;
        ScriptedResponse response;
        int status;
        // Empty when the answer carried no usable code; the client must not invent one.
        std::optional<std::string> code;
        std::string message;
    };
    // The fallbacks differ by how far parsing gets. {"error":{}} is a valid error object without a
    // message, so the text is "Erro 500"; an empty message that is present is kept as it is. With
    // "code":5 the object does not decode, so even its good message is dropped and the body is
    // quoted after "HTTP 400 em /state". The quote stops at 200 bytes: of 300 x's, 200 remain. If
    // the cut splits a character, nothing is quoted.
    const Case cases[] = {
        {"404 with an error body",
         ScriptedResponse::json(
             404,
             R"({"error":{"code":"not_found","message":"Evento não encontrado","details":{"id":"E9"}}})"),
         404, "not_found", "Evento não encontrado"},
        {"500 with an error object without message", ScriptedResponse::json(500, R"({"error":{}})"), 500,
         std::nullopt, "Erro 500"},
        {"code without message", ScriptedResponse::json(503, R"({"error":{"code":"busy"}})"), 503, "busy",
         "Erro 503"},
        {"empty message stays empty", ScriptedResponse::json(500, R"({"error":{"message":""}})"), 500,
         std::nullopt, ""},
        {"JSON without error object", ScriptedResponse::json(500, R"({"detail":"boom"})"), 500, std::nullopt,
         R"(HTTP 500 em /state: {"detail":"boom"})"},
        {"non-JSON 500", ScriptedResponse::http(500, "Internal failure", "text/plain"), 500, std::nullopt,
         "HTTP 500 em /state: Internal failure"},
        {"code of the wrong type", ScriptedResponse::json(400, R"({"error":{"code":5,"message":"m"}})"), 400,
         std::nullopt, R"(HTTP 400 em /state: {"error":{"code":5,"message":"m"}})"},
        {"empty 502", ScriptedResponse::http(502, "", ""), 502, std::nullopt, "HTTP 502 em /state"},
        // Another web server on the engine's address: its page is told as a page, not quoted.
        {"an HTML page",
         ScriptedResponse::http(404, "<!DOCTYPE HTML>\n<html lang=\"en\"><head><title>Error</title>",
                                "text/html"),
         404, std::nullopt,
         "HTTP 404 em /state: o endereço respondeu com uma página da web, não com a resposta de um motor."},
        {"markup after blanks", ScriptedResponse::http(500, "\r\n  <html><body>x</body></html>", "text/html"),
         500, std::nullopt,
         "HTTP 500 em /state: o endereço respondeu com uma página da web, não com a resposta de um motor."},
        {"only 200 bytes are quoted", ScriptedResponse::http(500, plain300, "text/plain"), 500, std::nullopt,
         "HTTP 500 em /state: " + std::string(200, 'x')},
        {"long details keep the code and message", ScriptedResponse::json(422, longError(200'000)), 422,
         "invalid", "Lista recusada"},
        {"a body over the cap quotes its first 200 bytes", ScriptedResponse::json(422, overCap), 422,
         std::nullopt, "HTTP 422 em /state: " + overCap.first(200).toStdString()},
        {"a character cut at byte 200 quotes nothing",
         ScriptedResponse::http(500, cutCharacter, "text/plain"), 500, std::nullopt, "HTTP 500 em /state"},
        {"401 with an error body",
         ScriptedResponse::http(401, R"({"error":{"code":"unauthorized","message":"Token inválido"}})",
                                "application/json", {"WWW-Authenticate: Bearer"}),
         401, "unauthorized", "Token inválido"},
        {"302 is a refused redirect",
         ScriptedResponse::http(302, "", "", {"Location: http://elsewhere.invalid/api/v1/state"}), 302,
         "redirect_refused",
         "O endereço respondeu com um redirecionamento, que não é seguido: o token do perfil só vale para a "
         "origem cadastrada. Ajuste o endereço do perfil para apontar diretamente ao motor."},
        {"3xx without location", ScriptedResponse::http(304, "", ""), 304, "redirect_refused",
         APIError::redirectRefused(304).message},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.enqueue(c.response);
        // The client holds a token, so the 302 row is refused without a second request.
        auto client = makeClient("t");
        const auto outcome = awaitTask(client->data("GET", "/state"));
        // Empty both when the call succeeded and when it ended with another exception type; the
        // assertion below then prints which of the two it was.
        const auto error = outcome.errorAs<APIError>();
        ASSERT_TRUE(error.has_value()) << outcome.errorText();
        EXPECT_EQ(error->status, c.status);
        EXPECT_EQ(error->code, c.code);
        EXPECT_EQ(error->message, c.message);
        // One request per failed call: the client neither retries nor follows on its own.
        EXPECT_EQ(server.requestCount(), 1);
    }
}

// An empty body is a success for data(), as a 204 needs, and becomes an error only when a caller
// asks decode() for a value.
TEST_F(APIClientCore, EmptySuccessThenDecodeFailure) {
    server.enqueue(ScriptedResponse::http(204, ""));
    auto client = makeClient();
    const auto outcome = awaitTask(client->data("POST", "/events/E1/protect", {}, QByteArray("{}")));
    ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
    EXPECT_TRUE(outcome.value->isEmpty());
    // Written out as try and catch because the exception's fields are inspected. The ADD_FAILURE
    // after the call is what fails the test when nothing is thrown.
    try {
        client->decode<probe::Answer>(*outcome.value);
        ADD_FAILURE() << "empty bytes decoded";
    } catch (const APIError& error) {
        // Zero marks an error that does not come from an HTTP status.
        EXPECT_EQ(error.status, 0);
        EXPECT_EQ(error.code, "decode");
        EXPECT_TRUE(error.message.starts_with("Resposta inesperada do motor: ")) << error.message;
        // Something must follow the prefix, so the operator is also told a reason.
        EXPECT_GT(error.message.size(), std::string("Resposta inesperada do motor: ").size());
    }
}

TEST_F(APIClientCore, DecodeFailureTexts) {
    auto client = makeClient();
    // Each kind of mismatch has its own text: a missing key, a wrong type, a null where a value is
    // required, and bytes that are not JSON. In the last row the closing brace is missing, so it
    // fails as a document before a field is looked at.
    const std::pair<QByteArray, std::string> cases[] = {
        // A key missing at the top of the answer has no path to name.
        {R"({"label":"x"})", "Resposta inesperada do motor: chave ausente 'id' no topo da resposta."},
        {R"({"id":5})", "Resposta inesperada do motor: tipo inesperado em id."},
        {R"({"id":null})", "Resposta inesperada do motor: valor ausente em id."},
        {R"({"id":"a","count_n":1.5})", "Resposta inesperada do motor: tipo inesperado em countN."},
        {R"({"id":"a")", "Resposta inesperada do motor: a resposta não é um documento JSON válido."},
    };
    for (const auto& [body, message] : cases) {
        try {
            client->decode<probe::Answer>(body);
            ADD_FAILURE() << body.constData();
        } catch (const APIError& error) {
            EXPECT_EQ(error.message, message) << body.constData();
        }
    }
    // The good case: the unknown key "extra" is ignored, so an engine that adds fields does not
    // break decoding, and the absent label is accepted.
    const probe::Answer answer = client->decode<probe::Answer>(R"({"id":"a","count_n":3,"extra":[1]})");
    EXPECT_EQ(answer.id, "a");
    EXPECT_EQ(answer.countN, 3);
}

// The blocks share one server, so each later block clears the recorded requests first; the counts
// and the index 1 rely on that.
TEST_F(APIClientCore, RedirectsAreFollowedWithinTheOriginOnlyWithoutAToken) {
    const QByteArray sameOrigin = "Location: " + server.origin().toUtf8() + "/api/v1/moved";
    // The same port under another host name. It leads to the same machine, yet origins are
    // compared by scheme, host and port, so it counts as foreign.
    const QByteArray otherOrigin =
        "Location: http://localhost:" + QByteArray::number(server.port()) + "/api/v1/moved";

    {
        SCOPED_TRACE("no token, same origin: followed");
        // Answers are used in the order they were queued: the redirect for the first request, the
        // 200 for the one that follows it.
        server.enqueue(ScriptedResponse::http(302, "", "", {sameOrigin}));
        server.enqueue(ScriptedResponse::json(200, R"({"id":"moved"})"));
        auto client = makeClient();
        const auto outcome = awaitTask(client->data("GET", "/state"));
        ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
        EXPECT_EQ(*outcome.value, R"({"id":"moved"})");
        // Fatal, because the lines below index the second request.
        ASSERT_EQ(server.requestCount(), 2);
        EXPECT_EQ(server.requests()[1].path, "/api/v1/moved");
        EXPECT_EQ(server.requests()[1].header("Accept"), "application/json");
    }
    {
        SCOPED_TRACE("no token, relative location: followed");
        server.clearRequests();
        // The location has no host, so it is resolved against the address of the request. A 307
        // also requires the method and body to be repeated, which the checks on the second request
        // confirm.
        server.enqueue(ScriptedResponse::http(307, "", "", {"Location: /api/v1/again"}));
        server.enqueue(ScriptedResponse::json(200, "{}"));
        auto client = makeClient();
        const auto outcome = awaitTask(client->data("POST", "/capture/stop", {}, QByteArray(R"({"a":1})")));
        ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
        ASSERT_EQ(server.requestCount(), 2);
        EXPECT_EQ(server.requests()[1].method, "POST");
        EXPECT_EQ(server.requests()[1].body, R"({"a":1})");
    }
    {
        SCOPED_TRACE("303 turns the request into a GET without body");
        server.clearRequests();
        // Unlike 307, a 303 asks for the result with a GET, so the body is dropped and its
        // Content-Type with it.
        server.enqueue(ScriptedResponse::http(303, "", "", {"Location: /api/v1/result"}));
        server.enqueue(ScriptedResponse::json(200, "{}"));
        auto client = makeClient();
        const auto outcome = awaitTask(client->data("POST", "/capture/stop", {}, QByteArray(R"({"a":1})")));
        ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
        ASSERT_EQ(server.requestCount(), 2);
        EXPECT_EQ(server.requests()[1].method, "GET");
        EXPECT_TRUE(server.requests()[1].body.isEmpty());
        EXPECT_FALSE(server.requests()[1].hasHeader("Content-Type"));
    }
    {
        SCOPED_TRACE("no token, other origin: refused");
        server.clearRequests();
        // Only the redirect is queued: a refused redirect must not cause a second request, and the
        // count of 1 proves it.
        server.enqueue(ScriptedResponse::http(302, "", "", {otherOrigin}));
        auto client = makeClient();
        const auto outcome = awaitTask(client->data("GET", "/state"));
        const auto error = outcome.errorAs<APIError>();
        ASSERT_TRUE(error.has_value()) << outcome.errorText();
        EXPECT_EQ(error->status, 302);
        EXPECT_EQ(error->code, "redirect_refused");
        EXPECT_EQ(server.requestCount(), 1);
    }
    {
        SCOPED_TRACE("token, same origin: refused");
        server.clearRequests();
        // The target is the one that was followed without a token in the first block, so the token
        // alone makes the difference here.
        server.enqueue(ScriptedResponse::http(301, "", "", {sameOrigin}));
        auto client = makeClient("tok");
        const auto outcome = awaitTask(client->data("GET", "/state"));
        const auto error = outcome.errorAs<APIError>();
        ASSERT_TRUE(error.has_value()) << outcome.errorText();
        EXPECT_EQ(error->status, 301);
        EXPECT_EQ(error->code, "redirect_refused");
        EXPECT_EQ(server.requestCount(), 1);
    }
    {
        SCOPED_TRACE("a redirect loop ends at a refused redirect");
        server.clearRequests();
        // A handler answers each request alike, so the chain has no end of its own and only the
        // client's limit can stop it.
        server.setHandler(
            [&](const RecordedRequest&) { return ScriptedResponse::http(302, "", "", {sameOrigin}); });
        auto client = makeClient();
        const auto outcome = awaitTask(client->data("GET", "/state"));
        const auto error = outcome.errorAs<APIError>();
        ASSERT_TRUE(error.has_value()) << outcome.errorText();
        EXPECT_EQ(error->code, "redirect_refused");
        // The first request plus one for each redirect followed. The answer to the last of them is
        // again a redirect, and that one is refused.
        EXPECT_EQ(server.requestCount(), EphemeralSession::maxRedirects + 1);
        // The handler refers to locals of this test while the server lives on in the fixture, so
        // it is removed before they go.
        server.setHandler({});
    }
}

// The refusal is made in the client itself; the server's request count is the evidence.
TEST_F(APIClientCore, ReadOnlyClientRefusesBeforeSending) {
    auto client = makeClient("read-key", true);
    // The method alone does not decide, since GET /settings is refused. Nor does a permitted
    // prefix: /events may be read, but /events/E1/analysis and the escaped way out of /events/ may
    // not.
    const std::pair<std::string, std::string> refused[] = {
        {"POST", "/sources"},           {"GET", "/settings"},           {"PUT", "/providers"},
        {"PATCH", "/sources/S1"},       {"DELETE", "/events/E1"},       {"GET", "/events/..%2Fsettings"},
        {"GET", "/events/E1/analysis"}, {"POST", "/events/E1/reviews"}, {"GET", "/validation/runs"},
    };
    for (const auto& [method, path] : refused) {
        const auto outcome = awaitTask(client->data(method, path, {}, QByteArray("{}")));
        const auto error = outcome.errorAs<APIError>();
        ASSERT_TRUE(error.has_value()) << method << " " << path << ": " << outcome.errorText();
        EXPECT_EQ(error->status, 403);
        EXPECT_EQ(error->code, "read_only");
        EXPECT_EQ(error->message, APIError::readOnly().message);
    }
    // Checked after the whole loop, so a request sent by one of the rows would show.
    EXPECT_EQ(server.requestCount(), 0);

    // Queued only now, as no refused call uses up an answer. A permitted read through the same
    // client shows that it is not simply blocking everything.
    server.enqueue(ScriptedResponse::json(200, R"({"items":[],"total":0})"));
    const auto allowed = awaitTask(client->data("GET", "/events", {{"limit", "10"}}));
    EXPECT_TRUE(allowed.succeeded()) << allowed.errorText();
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(APIClientCore, OversizedAnnouncedAnswerIsRefused) {
    // The head announces 200,000,000 bytes, but only the five bytes {"a": follow. The limit can
    // therefore be noticed only from the announced length, before the body is read; without that
    // check the call would end as a cut connection instead.
    server.enqueue(
        ScriptedResponse::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                              "200000000\r\nConnection: close\r\n\r\n{\"a\":"));
    auto client = makeClient();
    const auto outcome = awaitTask(client->data("GET", "/events"));
    const auto error = outcome.errorAs<APIError>();
    ASSERT_TRUE(error.has_value()) << outcome.errorText();
    EXPECT_EQ(error->code, "too_large");
    // Zero although the server said 200: the verdict is the client's own, not the engine's.
    EXPECT_EQ(error->status, 0);
    // An answer, not a file: the download's wording is not for it.
    EXPECT_EQ(error->message, "A resposta do motor excede o limite de 100 MB e não foi lida.");
}

TEST_F(APIClientCore, TransportFailuresPassOnUnchanged) {
    // A local port with no listener, so connecting is refused at once instead of running into a
    // time-out.
    const int closedPort = orvane::testing::freeLocalPort();
    // Built by hand because makeClient points at the running server.
    APIClient client(QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(closedPort)), std::nullopt,
                     EndpointGeneration{"p", "o", 1}, false);
    const auto refused = awaitTask(client.data("GET", "/health"));
    // A failure without a complete answer stays a TransportError, so callers can tell it from the
    // engine's own refusals, which arrive as APIError.
    const auto error = refused.errorAs<TransportError>();
    ASSERT_TRUE(error.has_value()) << refused.errorText();
    EXPECT_EQ(error->kind(), QNetworkReply::ConnectionRefusedError);
    EXPECT_FALSE(error->message().empty());

    // A body cut short by the server after its status is a transport failure, not an answer, and
    // says that the answer broke off rather than that none came.
    server.enqueue(
        ScriptedResponse::raw("HTTP/1.1 200 OK\r\nContent-Length: 50\r\nConnection: close\r\n\r\n{\"id\""));
    auto client2 = makeClient();
    const auto cut = awaitTask(client2->data("GET", "/health"));
    const auto transport = cut.errorAs<TransportError>();
    ASSERT_TRUE(transport.has_value()) << cut.errorText();
    EXPECT_EQ(transport->kind(), QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(transport->message(), "O motor encerrou a conexão no meio da resposta: tente de novo.");
    // The kind is the same in both cases, so it cannot tell a broken answer from a missing one. An
    // error built from the kind alone has the wording for no answer.
    EXPECT_EQ(TransportError(QNetworkReply::RemoteHostClosedError, "closed").message(),
              "O motor encerrou a conexão antes de responder.");
}

TEST_F(APIClientCore, TimeOutsRunOnTheInjectedClock) {
    // Moves only when advance is called, so the limits are tested without waiting them out.
    // Declared before the client, it also outlives it.
    orvane::platform::ManualClock clock;
    APIClient client(QUrl(server.origin() + "/api/v1"), std::nullopt, EndpointGeneration{"p", "o", 1}, false,
                     clock);
    {
        SCOPED_TRACE("idle");
        server.enqueue(ScriptedResponse::json(200, "{}").stalled(0));
        auto outcome = orvane::testing::watch(client.data("GET", "/state"));
        // The clock must not move before the request has reached the server; otherwise the step
        // could pass before the exchange is under way.
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return server.stalledCount() == 1; }));
        clock.advance(59s);
        // The client ends a silent exchange only by its timer, which has its last second to run.
        EXPECT_EQ(clock.nextDue(), 1s);
        // Lets pending events run first, so an exchange that ended too early would show as
        // finished on the next line.
        ASSERT_TRUE(orvane::testing::settle());
        EXPECT_FALSE(outcome->finished);
        // Completes 60 seconds of silence, which is the idle limit: 59 seconds were not enough.
        clock.advance(1s);
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return outcome->finished; }));
        const auto error = outcome->errorAs<TransportError>();
        ASSERT_TRUE(error.has_value()) << outcome->errorText();
        EXPECT_EQ(error->kind(), QNetworkReply::TimeoutError);
        // Clears the held connection away before the next block uses the server.
        server.dropConnections();
    }
    {
        SCOPED_TRACE("total");
        // Bytes keep arriving, so only the whole exchange's limit can end it.
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n";
        ScriptedResponse trickle;
        trickle.chunks.push_back(head);
        // One byte fewer than the 100 announced, so the answer cannot complete and end the call as
        // a success.
        for (int i = 0; i < 99; ++i) {
            trickle.chunks.push_back("x");
        }
        // About 100 chunks at 5 ms make roughly half a second of trickle, longer than the 12 steps
        // of 20 ms below, so bytes still arrive while the clock is moved.
        trickle.pause = 5ms;
        server.enqueue(trickle);
        auto outcome = orvane::testing::watch(client.data("GET", "/state"));
        // At most 12 steps of 50 seconds, 600 in all. The clock stands still afterwards, so the
        // total limit has to fall within that span for the wait below to succeed.
        for (int step = 0; step < 12 && !outcome->finished; ++step) {
            // Lets a few of the trickle's bytes arrive between the clock's steps: each must restart the
            // idle time. The trickle is the server's own pace, so this waits for a span of time.
            orvane::testing::spinFor(20ms);
            // Less than the 60 idle seconds, so as long as bytes arrive between steps the idle
            // limit is not reached.
            clock.advance(50s);
        }
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return outcome->finished; }));
        const auto error = outcome->errorAs<TransportError>();
        ASSERT_TRUE(error.has_value()) << outcome->errorText();
        // Both limits report the same kind; what sets them apart here is the way the server
        // behaves.
        EXPECT_EQ(error->kind(), QNetworkReply::TimeoutError);
        server.dropConnections();
    }
}

} // namespace
