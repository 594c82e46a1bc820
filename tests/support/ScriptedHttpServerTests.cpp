// Checks of the scripted server itself: the protocol tests of the connection layer rely on it.

#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;
using orvane::testing::waitUntil;

namespace {
// Sends `request` and returns all bytes received until the server closes the connection, so it
// suits only answers that close when done. `whileWaiting` runs after the read in each check and
// therefore sees `partial` up to date.
QByteArray exchange(int port, const QByteArray& request, QByteArray* partial = nullptr,
                    std::function<void()> whileWaiting = {}) {
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", port);
    // Can succeed before the server has accepted, as the system completes the TCP handshake for a
    // listening port by itself.
    EXPECT_TRUE(socket.waitForConnected(2000));
    socket.write(request);
    QByteArray received;
    int reads = 0;
    waitUntil(
        [&] {
            if (socket.bytesAvailable() > 0) {
                received += socket.readAll();
                ++reads;
                if (partial) {
                    *partial = received;
                }
            }
            if (whileWaiting) {
                whileWaiting();
            }
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        5s);
    // Takes what arrived after the last check, or together with the disconnect.
    received += socket.readAll();
    return received;
}
} // namespace

TEST(ScriptedHttpServer, RecordsTheRequestAndAnswersInThreeChunks) {
    ScriptedHttpServer server;
    const int port = server.start();
    // The split cuts through headers and body alike, so the client has to put the answer together
    // again.
    ScriptedResponse response = ScriptedResponse::json(200, R"({"ok":true})").split(3);
    response.pause = 20ms;
    ASSERT_EQ(response.chunks.size(), 3u);
    server.enqueue(response);

    const QByteArray answer = exchange(port, "POST /api/v1/x?b=2&a=1 HTTP/1.1\r\nHost: h\r\nAccept: "
                                             "application/json\r\nContent-Length: 4\r\n\r\nbody");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(answer.endsWith(R"({"ok":true})"));
    ASSERT_EQ(server.requestCount(), 1);
    const auto& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/v1/x");
    EXPECT_EQ(request.query, "b=2&a=1");
    EXPECT_EQ(request.queryItems().value(0).first, "b");
    // Asked for in lower case though sent as "Accept", which checks that case is ignored.
    EXPECT_EQ(request.header("accept").value_or(""), "application/json");
    EXPECT_EQ(request.body, "body");
}

TEST(ScriptedHttpServer, StalledAnswerWaitsUntilReleased) {
    ScriptedHttpServer server;
    const int port = server.start();
    // The 59 bytes are cut after 29, inside the name "Content-Length", so the first chunk cannot
    // contain the body.
    server.enqueue(
        ScriptedResponse::raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nhi", 2)
            .stalled(1));
    QByteArray partial;
    bool released = false;
    const QByteArray answer = exchange(port, "GET / HTTP/1.1\r\n\r\n", &partial, [&] {
        // Waits for the first chunk to arrive as well as for the stall, then releases just once.
        if (!released && server.stalledCount() == 1 && !partial.isEmpty()) {
            EXPECT_FALSE(partial.endsWith("hi"));
            released = true;
            server.releaseStalled();
        }
    });
    // Without this an answer that never stalled would pass the test too.
    EXPECT_TRUE(released);
    EXPECT_TRUE(answer.endsWith("hi"));
}

TEST(ScriptedHttpServer, HandlerAnswersWhenNothingIsQueued) {
    ScriptedHttpServer server;
    const int port = server.start();
    // The body repeats the path, which shows that the handler was given the parsed request.
    server.setHandler([](const orvane::testing::RecordedRequest& request) {
        return ScriptedResponse::http(200, request.path, "text/plain");
    });
    EXPECT_TRUE(exchange(port, "GET /echo HTTP/1.1\r\n\r\n").endsWith("/echo"));
}
