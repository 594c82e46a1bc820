/*
 * Runs StreamSession and the StreamTransfer it hands out against small local HTTP servers and
 * checks what reaches the transfer's three handlers: head, body and end. A test asks the session
 * for a transfer, sets the handlers before the event loop turns again, then turns the loop until
 * the end, or the first body bytes, has come in. Report keeps what was called and in which order.
 * To show that something does not happen, a second transfer is run to its end and the first one's
 * record is checked again.
 */
#include "connection/StreamTransport.h"
#include "support/FloodHttpServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QTcpServer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using orvane::connection::StreamAnswer;
using orvane::connection::StreamSession;
using orvane::connection::StreamTransfer;
using orvane::testing::FloodHttpServer;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;
using orvane::testing::waitUntil;

namespace {

// What one transfer reported, in order.
struct Report {
    // Neighbouring body calls share one entry, so the expected order is the same however many
    // reads the bytes took.
    std::vector<std::string> order;
    std::optional<StreamAnswer> answer;
    QByteArray body;
    // A counter and not a flag, so that a second end would show.
    int ends = 0;
    QString failure;

    // The handlers hold a pointer to this Report, so it must stay where it is for as long as the
    // transfer can call them.
    void wire(StreamTransfer& transfer) {
        transfer.setHandlers({
            .head =
                [this](const StreamAnswer& head) {
                    order.push_back("head");
                    answer = head;
                },
            .body =
                [this](QByteArrayView bytes) {
                    // Three reads after the head still give "head", "body"; a body call after the
                    // end would add a further "body" and break the comparison.
                    if (order.empty() || order.back() != "body") {
                        order.push_back("body");
                    }
                    body.append(bytes);
                },
            .end =
                [this](const QString& why) {
                    order.push_back("end");
                    ++ends;
                    failure = why;
                },
        });
    }
};

// A whole transfer on `session`, from its request to its end, after the one under test: the turns
// of the event loop it takes deliver whatever that one still had on its way, so what it did not
// report by then it never will.
void passMarker(StreamSession& session) {
    // A server of its own, so the marker request does not add to the request count of the server
    // under test.
    ScriptedHttpServer server;
    server.start();
    server.enqueue(ScriptedResponse::http(200, "marker", "text/plain"));
    Report report;
    report.wire(*session.get(QNetworkRequest(server.url("/marker")), 1 << 16));
    ASSERT_TRUE(waitUntil([&] { return report.ends == 1; }));
    EXPECT_EQ(report.body, "marker");
}

// An endless answer of `head` and then the filler.
FloodHttpServer::Answer endless(const QByteArray& head, const QByteArray& filler = QByteArray(1 << 16, 'x')) {
    // The default filler is 65536 bytes of 'x' and holds no line break.
    FloodHttpServer::Answer answer;
    answer.head = head;
    answer.filler = filler;
    return answer;
}

// The places where the chunks are cut are the point of a case; the pause is there to keep
// neighbouring chunks from arriving as one read.
ScriptedResponse pieces(std::vector<QByteArray> chunks) {
    ScriptedResponse response;
    response.chunks = std::move(chunks);
    response.pause = 20ms;
    return response;
}

TEST(StreamTransport, DeliversTheHeadTheWholeBodyAndTheEndOfEveryBodyFraming) {
    // 71 bytes that look like two multipart parts. The transfer must hand them on unchanged, part
    // markers included, since only the HTTP framing around them is its business.
    const QByteArray body =
        "--qorframe\r\nx-frame-seq: 1\r\n\r\nfirst--qorframe\r\nx-frame-seq: 2\r\n\r\nsecond";
    struct Case {
        const char* name;
        ScriptedResponse response;
        // Empty where the answer carries no Content-Length, as in the chunked case and the one
        // that ends with the connection.
        std::optional<qint64> length;
        QByteArray folded; // the value of "X-Folded"
    };
    // Has no closing blank line: each case adds its own framing fields and then ends the head.
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=qorframe\r\n";
    // The first case cuts the name "Content-Length" in two and folds a field over two lines, which
    // must read "a b". In the second, hex 11 is the first 17 bytes, ending inside "x-frame-seq",
    // and the other 54 bytes follow as hex 36; the trailer is not body. In the third, the 100
    // answer's X-Folded must not leak into the real head, and the cut after 40 bytes falls inside
    // the second boundary.
    const std::vector<Case> cases = {
        {"with a length, cut inside the head and the body",
         pieces({head + "Content-Len",
                 "gth: " + QByteArray::number(body.size()) + "\r\nX-Folded: a\r\n b\r\n\r\n" + body.first(20),
                 body.sliced(20)}),
         body.size(), "a b"},
        {"chunked, chunks cut across the parts",
         pieces({head + "Transfer-Encoding: chunked\r\n\r\n", "11\r\n" + body.first(17) + "\r\n",
                 QByteArray::number(body.size() - 17, 16) + "\r\n" + body.sliced(17) + "\r\n0\r\n",
                 "X-Trailer: ignored\r\n\r\n"}),
         std::nullopt, ""},
        {"after an interim answer, the body ending with the connection",
         pieces({"HTTP/1.1 100 Continue\r\nX-Folded: interim\r\n\r\n", head + "Connection: close\r\n\r\n",
                 body.first(40), body.sliced(40)}),
         std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        server.start();
        server.enqueue(c.response);
        StreamSession session;
        QNetworkRequest request(server.url("/api/v1/preview.mjpeg?fps=10"));
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("Authorization", "Bearer T0k3n");
        StreamTransfer* transfer = session.get(request, 1 << 16);
        Report report;
        report.wire(*transfer);

        ASSERT_TRUE(waitUntil([&] { return report.ends == 1; }));
        // The wait returns at the first end, so a second end or late body bytes could only show
        // after these further turns.
        passMarker(session);
        EXPECT_EQ(report.order, (std::vector<std::string>{"head", "body", "end"}));
        EXPECT_EQ(report.failure, QString());
        EXPECT_EQ(report.ends, 1);
        EXPECT_TRUE(transfer->isFinished());
        ASSERT_TRUE(report.answer.has_value());
        EXPECT_EQ(report.answer->status, 200);
        EXPECT_EQ(report.answer->url, request.url());
        // Sent as "Content-Type" and asked for in lower case: the lookup ignores case.
        EXPECT_EQ(report.answer->header("content-type"), "multipart/x-mixed-replace; boundary=qorframe");
        // In the two cases without the field the expected value is empty, so a missing field reads
        // as empty.
        EXPECT_EQ(report.answer->header("X-Folded"), c.folded);
        EXPECT_EQ(report.answer->contentLength, c.length);
        EXPECT_EQ(report.body, body);

        ASSERT_EQ(server.requestCount(), 1);
        const auto& sent = server.requests().front();
        EXPECT_EQ(sent.method, "GET");
        EXPECT_EQ(sent.target, "/api/v1/preview.mjpeg?fps=10");
        EXPECT_EQ(sent.header("Accept"), "application/json");
        EXPECT_EQ(sent.header("Authorization"), "Bearer T0k3n");
        // The request above set neither this field nor User-Agent, so both are added on the way
        // out.
        EXPECT_EQ(sent.header("Accept-Language"), "pt-BR, pt;q=0.9");
        EXPECT_TRUE(sent.header("User-Agent").value_or("").startsWith("Orvane"));
        EXPECT_FALSE(sent.hasHeader("Cookie"));
        // With no Accept-Encoding the server is not invited to compress, and the body can be
        // compared byte for byte.
        EXPECT_FALSE(sent.hasHeader("Accept-Encoding"));
    }
}

// A status is an answer like any other: the caller decides what a redirect or a refusal means.
TEST(StreamTransport, NeitherFollowsARedirectNorHidesAnErrorStatus) {
    for (const int status : {302, 503}) {
        SCOPED_TRACE(status);
        ScriptedHttpServer server;
        server.start();
        server.enqueue(ScriptedResponse::http(status, "no", "text/plain", {"Location: /elsewhere"}));
        StreamSession session;
        StreamTransfer* transfer = session.get(QNetworkRequest(server.url("/api/v1/events/stream")), 1 << 16);
        Report report;
        report.wire(*transfer);
        ASSERT_TRUE(waitUntil([&] { return report.ends == 1; }));
        ASSERT_TRUE(report.answer.has_value());
        EXPECT_EQ(report.answer->status, status);
        // The value comes as the server sent it, not resolved against the request's address.
        EXPECT_EQ(report.answer->header("Location"), "/elsewhere");
        EXPECT_EQ(report.body, "no");
        // A 503 that arrives whole is no failure of the transfer; the failure text stays empty for
        // both statuses.
        EXPECT_EQ(report.failure, QString());
        EXPECT_EQ(server.requestCount(), 1);
    }
}

TEST(StreamTransport, AHeadThatNeverEndsFailsTheTransferWithoutAnAnswer) {
    // The filler is one whole header line, repeated, and no blank line ever comes, so the head
    // cannot be completed.
    FloodHttpServer server(endless("HTTP/1.1 200 OK\r\n", "X-Filler: " + QByteArray(62, 'h') + "\r\n"));
    StreamSession session;
    StreamTransfer* transfer = session.get(QNetworkRequest(server.url("/api/v1/events/stream")), 1 << 16);
    Report report;
    report.wire(*transfer);
    ASSERT_TRUE(waitUntil([&] { return report.ends == 1; }, 30s));
    EXPECT_FALSE(report.answer.has_value());
    EXPECT_FALSE(report.failure.isEmpty());
    // The server counts what it has sent, which runs ahead of what the client has read by whatever
    // the sockets buffer. The bound is therefore many times the cap, yet still shows that the
    // transfer gave up instead of reading on.
    EXPECT_LT(server.bytesSent(), 64 * StreamTransfer::headCap);
}

TEST(StreamTransport, AnAbortFromTheBodyHandlerStopsTheReadsAndEndsOnceOnALaterTurn) {
    FloodHttpServer server(endless(FloodHttpServer::headWithoutLength("multipart/x-mixed-replace")));
    StreamSession session;
    StreamTransfer* transfer = session.get(QNetworkRequest(server.url("/api/v1/preview.mjpeg")), 1 << 16);
    int reads = 0;
    int ends = 0;
    // True only while abort() is on the stack. An end reported from inside that call would copy it
    // into endedInsideAbort.
    bool insideAbort = false;
    bool endedInsideAbort = false;
    transfer->setHandlers({
        .head = [](const StreamAnswer&) {},
        .body =
            [&](QByteArrayView) {
                // The answer is endless, so more bytes are on hand after the third read; the count
                // must still be 3 at the end.
                if (++reads == 3) {
                    insideAbort = true;
                    transfer->abort();
                    insideAbort = false;
                }
            },
        .end =
            [&](const QString& failure) {
                ++ends;
                endedInsideAbort = insideAbort;
                // An abort ends the transfer with a reason, unlike a body that came to its proper
                // end.
                EXPECT_FALSE(failure.isEmpty());
            },
    });
    ASSERT_TRUE(waitUntil([&] { return ends == 1; }, 30s));
    passMarker(session);
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(endedInsideAbort);
    // The transfer object is still there after its end and may be asked or aborted again.
    EXPECT_TRUE(transfer->isFinished());
    transfer->abort(); // nothing happens once it has ended
    passMarker(session);
    EXPECT_EQ(ends, 1);
}

TEST(StreamTransport, NothingRunsOnceTheTransferOrItsSessionIsGone) {
    FloodHttpServer server(endless(FloodHttpServer::headWithoutLength("text/event-stream")));
    for (const bool wholeSession : {false, true}) {
        SCOPED_TRACE(wholeSession ? "the session" : "the transfer");
        auto session = std::make_unique<StreamSession>();
        StreamTransfer* transfer =
            session->get(QNetworkRequest(server.url("/api/v1/events/stream")), 1 << 16);
        Report report;
        report.wire(*transfer);
        // Waits for body bytes so that the transfer is in full flow, with more data coming, when
        // it is destroyed.
        ASSERT_TRUE(waitUntil([&] { return !report.body.isEmpty(); }, 30s));
        if (wholeSession) {
            // The transfer goes with its session, so the pointer must not be used from here on.
            session.reset();
        } else {
            // The caller may delete a transfer itself; the session must forget it and still serve
            // the marker request below.
            delete transfer;
        }
        const std::vector<std::string> before = report.order;
        StreamSession later;
        passMarker(session ? *session : later);
        EXPECT_EQ(report.order, before);
        // The count runs from the wiring, so this also rules out an end reported during the
        // destruction itself.
        EXPECT_EQ(report.ends, 0);
    }
}

// The streams reach the engine directly, as the application's other requests do, whatever proxy
// the environment names.
TEST(StreamTransport, UsesNoProxyFromTheEnvironment) {
    // Listening and closing again yields a local port on which nothing answers. A request sent
    // through this proxy would fail to connect.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(closed.serverPort());
    closed.close();
    const char* names[] = {"http_proxy", "HTTPS_PROXY", "ALL_PROXY"};
    // Set before the session exists, so it makes no difference whether the environment would be
    // read when the session is made or when it connects.
    for (const char* name : names) {
        qputenv(name, proxy);
    }
    ScriptedHttpServer server;
    server.start();
    server.enqueue(ScriptedResponse::http(200, "data: x\n\n", "text/event-stream"));
    StreamSession session;
    StreamTransfer* transfer = session.get(QNetworkRequest(server.url("/api/v1/events/stream")), 1 << 16);
    Report report;
    report.wire(*transfer);
    // Kept in a variable because a failed ASSERT returns at once, which would leave the proxy
    // variables set for the tests that follow in this process.
    const bool ended = waitUntil([&] { return report.ends == 1; });
    for (const char* name : names) {
        qunsetenv(name);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(report.failure, QString());
    EXPECT_EQ(report.body, "data: x\n\n");
    EXPECT_EQ(server.requestCount(), 1);
}

} // namespace
