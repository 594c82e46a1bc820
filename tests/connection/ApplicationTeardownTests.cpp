// The end of the application while network calls still wait, a thumbnail is on its way and a
// stream still runs, as when the operator quits during a review or a test ends with a download under
// way: the network's threads and managers end while the application object exists, the waiting calls
// finish as cancelled, and nothing made afterwards reaches the network. A program of its own: the
// teardown ends the network of the whole process.

#include "AwaitTask.h"
#include "connection/APIClient.h"
#include "connection/RemoteImageStore.h"
#include "connection/SSEClient.h"
#include "connection/TransportError.h"
#include "platform/ApplicationTeardown.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace orvane::connection;
using orvane::platform::ApplicationTeardown;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;
using orvane::testing::waitUntil;

namespace {

// How many threads of this process carry `name` (as the kernel keeps it: at most 15 characters).
int threadsNamed(const QString& name) {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name.left(15)) {
            ++count;
        }
    }
    return count;
}

// Whether no thread carries `name` any more. A thread that Qt has joined may stay listed for a
// moment while the kernel lets it go.
bool threadsGone(const QString& name) {
    // Bounded generously: a loaded machine may take its time to let a thread go.
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!deadline.hasExpired()) {
        if (threadsNamed(name) == 0) {
            return true;
        }
        QThread::msleep(10);
    }
    return threadsNamed(name) == 0;
}

EndpointGeneration generation() {
    return EndpointGeneration{"prof_test", "http://127.0.0.1", 1};
}

TEST(Teardown, EndsTheNetworkWhileTheApplicationStillExists) {
    ScriptedHttpServer server;
    server.start();
    // The download's answer stalls after its head; the stream's stays open.
    server.setHandler([](const orvane::testing::RecordedRequest& request) {
        if (request.path.endsWith("/events/stream")) {
            ScriptedResponse stream = ScriptedResponse::raw(
                "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\ndata: hello\n\n");
            stream.closeWhenDone = false;
            return stream;
        }
        ScriptedResponse clip;
        clip.chunks = {"HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 100\r\n\r\n",
                       QByteArray(100, 'x')};
        clip.stallBefore = 1;
        return clip;
    });
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    // Only the waiting call holds its client, as a review's download does once the review is gone.
    auto client = std::make_shared<APIClient>(server.url("/api/v1"), std::nullopt, generation(), false);
    const auto download = orvane::testing::watch(
        [](std::shared_ptr<APIClient> api, std::filesystem::path to) -> QCoro::Task<void> {
            co_await api->download("/events/E1/clip", std::move(to), 1000);
        }(client, std::filesystem::path(folder.path().toStdString()) / "clip.mp4"));

    // A thumbnail on its way, on the thumbnail thread.
    RemoteImageStore store;
    int owner = 0;
    std::optional<bool> thumbnailTold;
    const QString keyframe = QStringLiteral("/events/E1/keyframes/k.jpg");
    const auto want = [&] {
        store.wantThumbnails(&owner, client,
                             {{remoteImageKey(generation(), keyframe, {}), QSize(32, 24), keyframe}},
                             [&](const QString&, bool ok) { thumbnailTold = ok; });
    };
    want();
    client.reset();

    // A stream client that lives on, as the shared model's does.
    auto sse = new SSEClient;
    const QUrl stream = server.url("/api/v1/events/stream");
    sse->makeRequest = [stream] { return std::optional<QNetworkRequest>(QNetworkRequest(stream)); };
    int messages = 0;
    sse->onMessage = [&](const QString&, const QByteArray&) { ++messages; };
    sse->start();

    ASSERT_TRUE(waitUntil([&] { return messages == 1 && server.requestCount() == 3; }));
    ASSERT_GE(threadsNamed(QStringLiteral("QNetworkAccessManager thread")), 1);
    ASSERT_EQ(threadsNamed(QStringLiteral("local.orvane.sse")), 1);
    ASSERT_EQ(threadsNamed(QStringLiteral("Orvane thumbnails")), 1);
    ASSERT_FALSE(download->finished);
    ASSERT_FALSE(thumbnailTold);

    ApplicationTeardown::run();

    EXPECT_TRUE(ApplicationTeardown::hasRun());
    ASSERT_TRUE(download->finished);
    const auto error = download->errorAs<TransportError>();
    ASSERT_TRUE(error.has_value()) << download->errorText();
    EXPECT_EQ(error->kind(), TransportError::cancelled().kind());
    EXPECT_TRUE(threadsGone(QStringLiteral("QNetworkAccessManager thread")));
    EXPECT_TRUE(threadsGone(QStringLiteral("local.orvane.sse")));
    EXPECT_TRUE(threadsGone(QStringLiteral("Orvane thumbnails")));
    EXPECT_EQ(thumbnailTold, false) << "the thumbnail's owner hears that it could not be had";

    // What is made or started afterwards stays off the network.
    APIClient later(server.url("/api/v1"), std::nullopt, generation(), false);
    const auto call = orvane::testing::awaitTask(later.data("GET", "/health"), 5s);
    EXPECT_TRUE(call.errorAs<TransportError>().has_value()) << call.errorText();
    sse->start();
    thumbnailTold.reset();
    store.forgetThumbnails(&owner);
    client = std::make_shared<APIClient>(server.url("/api/v1"), std::nullopt, generation(), false);
    want();
    ASSERT_TRUE(waitUntil([&] { return thumbnailTold.has_value(); }));
    EXPECT_FALSE(*thumbnailTold);
    // No thread is left that could send the stream's request, and the start made none.
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(threadsNamed(QStringLiteral("local.orvane.sse")), 0);
    EXPECT_EQ(threadsNamed(QStringLiteral("QNetworkAccessManager thread")), 0);
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(messages, 1);
    delete sse; // its thread has ended already: nothing waits for it
    server.releaseStalled();
}

} // namespace
