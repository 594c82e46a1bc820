// The shared image loader against the scripted server: joined requests, the four lanes, failures
// that are not cached, thumbnails fetched on their own thread, and what is left on disk.

#include "AwaitTask.h"
#include "connection/APIClient.h"
#include "connection/APIError.h"
#include "connection/EphemeralSessionManagers.h"
#include "connection/RemoteImageStore.h"
#include "connection/ThumbnailTransfers.h"
#include "platform/JpegSamples.h"
#include "platform/PrivateFolder.h"
#include "support/MarkerRequest.h"
#include "support/ScriptedHttpServer.h"
#include "support/StandInEngine.h"
#include "support/WaitUntil.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace orvane::connection;
using orvane::testing::awaitTask;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;
using orvane::testing::spinFor;
using orvane::testing::waitUntil;
using orvane::testing::watch;
namespace fs = std::filesystem;

namespace {

ScriptedResponse jpegAnswer(const QByteArray& jpeg) {
    return ScriptedResponse::http(200, jpeg, "image/jpeg");
}

// Files a load leaves in the private folder (there must be none).
std::vector<fs::path> leftovers() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(orvane::platform::PrivateFolder::root())) {
        const std::string name = entry.path().filename().string();
        // The folder is shared with other files, so only these two name prefixes count as left by
        // a load.
        if (name.starts_with("orvane-keyframe-") || name.starts_with("orvane-download-")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// Gives each test its own server, client and empty store. Members are destroyed in reverse order,
// so the store goes before the client and the server that its loads use.
class RemoteImageStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        // client() builds its URL and generation from server.origin(), so the server has to be
        // started first.
        api = client(std::nullopt);
    }

    // Every client made here has the same generation, whatever its token. Keys built by key() from
    // `api` therefore also fit requests sent through a client with a token.
    std::shared_ptr<APIClient> client(std::optional<std::string> token) {
        return std::make_shared<APIClient>(QUrl(server.origin() + "/api/v1"), std::move(token),
                                           EndpointGeneration{"prof_local", server.origin().toStdString(), 1},
                                           false);
    }

    QString key(const QString& path) { return remoteImageKey(api->generation(), path, "saved"); }

    ScriptedHttpServer server;
    std::shared_ptr<APIClient> api;
    RemoteImageStore store;
    const QByteArray jpeg = orvane::testing::encodeJpeg(orvane::testing::quadrants(64, 48));
};

TEST(RemoteImageKey, NamesProfileCounterPathAndReloadKey) {
    // The four parts are joined with bars, and the origin in the generation is left out of the
    // key. A negative counter is written as it is, and an empty reload key still leaves its
    // closing bar, so the parts keep their places.
    EXPECT_EQ(
        remoteImageKey({"prof_a1", "http://10.0.0.5:8765", 7}, "/events/ev1/keyframes/edge.jpg", "saved"),
        "prof_a1|7|/events/ev1/keyframes/edge.jpg|saved");
    EXPECT_EQ(remoteImageKey({"prof_local", "http://127.0.0.1:8765", -1}, "/x.jpg", ""),
              "prof_local|-1|/x.jpg|");
}

TEST_F(RemoteImageStoreTest, IdenticalRequestsShareOneDownloadAndTheCache) {
    // Only the first answer is held back. A second download by mistake would be answered by the
    // handler and show up as a request count of 2, instead of hanging the test.
    server.enqueue(jpegAnswer(jpeg).stalled(0));
    server.setHandler([&](const auto&) { return jpegAnswer(jpeg); });
    const QString path = "/events/ev1/keyframes/edge.jpg";
    auto first = watch(store.image(key(path), api, path));
    auto second = watch(store.image(key(path), api, path));
    ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 1; }));
    // Two callers wait, but the count is of loads, not of waiters.
    EXPECT_EQ(store.loadsInProgress(), 1);
    server.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return first->finished && second->finished; }));
    ASSERT_TRUE(first->succeeded()) << first->errorText();
    ASSERT_TRUE(second->succeeded()) << second->errorText();
    EXPECT_EQ(first->value->size(), QSize(64, 48));
    EXPECT_EQ(second->value->size(), QSize(64, 48));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].path, "/api/v1/events/ev1/keyframes/edge.jpg");
    EXPECT_EQ(store.loadsInProgress(), 0);
    EXPECT_EQ(store.cache().count(), 1);
    // The cost is that of the decoded picture, four bytes a pixel: 64 * 48 * 4 = 12,288, not the
    // size of the JPEG file.
    EXPECT_EQ(store.cache().totalCost(), 64 * 48 * 4);

    // Later requests come from the cache, which holds the file and decodes it again to the same
    // picture; another reload key is another image.
    const auto cached = awaitTask(store.image(key(path), api, path));
    ASSERT_TRUE(cached.succeeded()) << cached.errorText();
    EXPECT_EQ(*cached.value, *first->value);
    EXPECT_EQ(server.requestCount(), 1);
    ASSERT_TRUE(
        awaitTask(store.image(remoteImageKey(api->generation(), path, "partial"), api, path)).succeeded());
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(RemoteImageStoreTest, FifthLoadWaitsForTheFirstOnLaneZero) {
    // The stall is tied to the path and not to the order of arrival, because the first four loads
    // run side by side and may reach the server in any order.
    server.setHandler([&](const orvane::testing::RecordedRequest& request) {
        return request.path.endsWith("/k1.jpg") ? jpegAnswer(jpeg).stalled(0) : jpegAnswer(jpeg);
    });
    std::vector<std::shared_ptr<orvane::testing::TaskOutcome<QImage>>> loads;
    for (int i = 1; i <= 5; ++i) {
        const QString path = QStringLiteral("/events/ev%1/keyframes/k%1.jpg").arg(i);
        loads.push_back(watch(store.image(key(path), api, path)));
    }
    // Leaves out the marker request sent below, which the server records like any other and which
    // would otherwise be counted as a load.
    const auto loadsSent = [&] {
        return std::count_if(server.requests().begin(), server.requests().end(),
                             [](const auto& r) { return !orvane::testing::isMarker(r.path.toStdString()); });
    };
    // Lanes 1 to 3 run at once; lane 0 is busy with the first, so the fifth waits although the
    // other lanes are idle. A load sent on an idle lane would be sent before the marker.
    ASSERT_TRUE(waitUntil([&] { return loads[1]->finished && loads[2]->finished && loads[3]->finished; }));
    ASSERT_TRUE(orvane::testing::passMarker(api));
    EXPECT_EQ(loadsSent(), 4);
    EXPECT_FALSE(loads[4]->finished);
    // A waiting load counts as in progress: the two are the first, held by the server, and the
    // fifth, queued behind it. Loads 1 to 5 take lanes 0, 1, 2, 3 and 0.
    EXPECT_EQ(store.loadsInProgress(), 2);

    server.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return loads[0]->finished && loads[4]->finished; }));
    for (const auto& load : loads) {
        EXPECT_TRUE(load->succeeded()) << load->errorText();
    }
    ASSERT_EQ(loadsSent(), 5);
    // Being last in the record shows that the fifth was sent after the other loads and after the
    // marker, not merely finished after them.
    EXPECT_TRUE(server.requests().last().path.endsWith("/k5.jpg"));
}

// A load whose views all went ends at once, waiting or downloading, and the next load of its lane
// starts: a picture that never answers holds no lane for views no longer shown. A load one waiter
// left goes on for the other; a request after everybody left starts a new one.
TEST_F(RemoteImageStoreTest, ALoadEveryWaiterLeftEndsAndItsLaneMovesOn) {
    bool firstAsked = false;
    server.setHandler([&](const orvane::testing::RecordedRequest& request) {
        // Only the first request for k1 stalls. The exchange runs just for that path and sets the
        // flag, so the reload at the end of the test is answered at once; were it stalled too,
        // that load would never finish.
        const bool first = request.path.endsWith("/k1.jpg") && !std::exchange(firstAsked, true);
        return first ? jpegAnswer(jpeg).stalled(0) : jpegAnswer(jpeg);
    });
    const auto path = [](int i) { return QStringLiteral("/events/ev%1/keyframes/k%1.jpg").arg(i); };
    // Each view has its own stop source, so that one can leave without the other. The other loads
    // are given no token and cannot be abandoned.
    std::stop_source firstView;
    std::stop_source secondView;
    const auto first = watch(store.image(key(path(1)), api, path(1), firstView.get_token()));
    // Joining the first load takes no lane of its own, so pictures 2 to 5 go to lanes 1, 2, 3 and
    // 0, and others[3] is picture 5.
    const auto joined = watch(store.image(key(path(1)), api, path(1), secondView.get_token()));
    std::vector<std::shared_ptr<orvane::testing::TaskOutcome<QImage>>> others;
    for (int i = 2; i <= 5; ++i) {
        others.push_back(watch(store.image(key(path(i)), api, path(i))));
    }
    ASSERT_TRUE(waitUntil([&] { return others[0]->finished && others[1]->finished && others[2]->finished; }));
    EXPECT_FALSE(others[3]->finished) << "behind the first on lane 0";

    // One view leaves: the other still waits, and the load goes on.
    firstView.request_stop();
    // The checks below expect nothing to change, so pending work gets its chance to run first;
    // read straight after the stop, the flags would prove nothing.
    ASSERT_TRUE(orvane::testing::settle());
    // A view that left is not told at once: its task stays open as long as the shared load goes
    // on.
    EXPECT_FALSE(first->finished);
    EXPECT_FALSE(others[3]->finished);

    // The last one leaves: the download ends and the fifth load takes the lane.
    secondView.request_stop();
    ASSERT_TRUE(waitUntil([&] { return others[3]->finished; }));
    EXPECT_TRUE(others[3]->succeeded()) << others[3]->errorText();
    // Both waiters end without a picture, including the one that left while the load was still
    // running.
    EXPECT_TRUE(first->finished && !first->succeeded());
    EXPECT_TRUE(joined->finished && !joined->succeeded());
    EXPECT_EQ(store.cache().count(), 4) << "the four others, nothing for the load left";

    // Asked again, the picture is loaded anew.
    const auto again = awaitTask(store.image(key(path(1)), api, path(1)));
    EXPECT_TRUE(again.succeeded()) << again.errorText();
    EXPECT_EQ(store.loadsInProgress(), 0);
    // The stalled answer is let go only now, so all the steps above show that the lane was freed
    // without the server's help.
    server.releaseStalled();
    EXPECT_TRUE(waitUntil([&] { return leftovers().empty(); }));
}

TEST_F(RemoteImageStoreTest, FailuresAreReportedAndNeverCached) {
    // A valid picture in the wrong format, so that its refusal is about the format and not about
    // damaged bytes.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        orvane::testing::quadrants(8, 8).save(&buffer, "PNG");
    }
    struct Case {
        const char* name;
        ScriptedResponse answer;
        // Stays 0 where the server answered 200 and the refusal was made on this side; `code` then
        // tells the reasons apart.
        int status;
        std::optional<std::string> code;
        std::string message;
    };
    // The 404 carries a code and a message of its own, yet the error has no code and a general
    // text made from the status. The last case is the valid sample followed by as many zero bytes
    // as the limit allows, so it exceeds the limit by exactly the sample's length.
    const std::vector<Case> cases = {
        {"missing", ScriptedResponse::json(404, R"({"error":{"code":"not_found","message":"não existe"}})"),
         404, std::nullopt, "HTTP 404 ao baixar a mídia do processador."},
        {"PNG", ScriptedResponse::http(200, png, "image/png"), 0, "invalid_image", "Imagem inválida"},
        {"16,385 wide", jpegAnswer(orvane::testing::plainJpeg(16'385, 4)), 0, "invalid_image",
         "Imagem inválida"},
        {"over 8 MiB", jpegAnswer(jpeg + QByteArray(RemoteImageStore::maxDownloadBytes, '\0')), 0,
         "too_large", APIError::tooLarge(RemoteImageStore::maxDownloadBytes).message},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting starts again for each case, so the request count below can be compared with the
        // attempt number.
        server.clearRequests();
        const QString path = QStringLiteral("/events/ev1/keyframes/%1.jpg").arg(c.name);
        // Both attempts use the same key. The second reaches the server only if the first failure
        // was neither cached nor left behind as a load to join.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            server.enqueue(c.answer);
            const auto outcome = awaitTask(store.image(key(path), api, path));
            const auto error = outcome.errorAs<APIError>();
            ASSERT_TRUE(error) << outcome.errorText();
            EXPECT_EQ(error->status, c.status);
            EXPECT_EQ(error->code, c.code);
            EXPECT_EQ(error->message, c.message);
            EXPECT_EQ(server.requestCount(), attempt) << "a failure is tried again";
        }
        EXPECT_EQ(store.loadsInProgress(), 0);
        EXPECT_EQ(store.cache().count(), 0);
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST(RemoteImageStoreAgainstStandIn, LoadsAnEventKeyframe) {
    orvane::testing::StandInEngine engine;
    ASSERT_TRUE(engine.start()) << engine.failure().toStdString();
    const auto page = QJsonDocument::fromJson(engine.request("GET", "/api/v1/events?limit=1").body).object();
    const QJsonObject event = page.value("items").toArray().at(0).toObject();
    const QString id = event.value("id").toString();
    const QString name = event.value("keyframes").toArray().at(0).toObject().value("name").toString();
    // Qt's JSON calls give empty values for missing members and elements, so a list without events
    // or keyframes ends up here as an empty string and stops the test before a meaningless path is
    // requested.
    ASSERT_FALSE(id.isEmpty());
    ASSERT_FALSE(name.isEmpty());

    auto api = std::make_shared<APIClient>(engine.apiUrl(), std::nullopt,
                                           EndpointGeneration{"prof_local", engine.origin().toStdString(), 1},
                                           false);
    RemoteImageStore store;
    const QString path = "/events/" + id + "/keyframes/" + name + ".jpg";
    const auto loaded = awaitTask(store.image(remoteImageKey(api->generation(), path, "saved"), api, path));
    ASSERT_TRUE(loaded.succeeded()) << loaded.errorText();
    EXPECT_GT(loaded.value->width(), 0);
    EXPECT_GT(loaded.value->height(), 0);

    // The event exists and only the picture name is wrong, so the 404 is about the picture.
    const QString missing = "/events/" + id + "/keyframes/nenhum.jpg";
    const auto failed = awaitTask(store.image(remoteImageKey(api->generation(), missing, ""), api, missing));
    ASSERT_TRUE(failed.errorAs<APIError>());
    EXPECT_EQ(failed.errorAs<APIError>()->status, 404);
    EXPECT_TRUE(leftovers().empty());
}

// The thumbnail road: each picture is fetched on the thumbnail thread with the client's own request
// and comes back decoded at the size shown; a refused download gives no picture and leaves no file.
TEST_F(RemoteImageStoreTest, ThumbnailsAreFetchedOffTheMainThreadWithTheClientsRequest) {
    const auto tokened = client("tok-1");
    server.setHandler([&](const auto&) { return jpegAnswer(jpeg); });
    // Taken before the transfer, so that a session used on the main thread and returned to its
    // idle pool would show as a difference at the end.
    const int mainIdleBefore = EphemeralSessionManagers::idleCount();
    const QString path = "/events/ev1/keyframes/edge.jpg";
    const QString wanted = key(path);
    // Only the address matters: it identifies who wants the thumbnails and who later gives them
    // up.
    int owner = 0;
    std::optional<bool> told;
    store.wantThumbnails(&owner, tokened, {{wanted, QSize(32, 24), path}},
                         [&](const QString& sized, bool ok) {
                             // The callback is given the key that includes the size, not the plain
                             // image key that was asked for.
                             EXPECT_EQ(sized, RemoteImageStore::thumbnailKey(wanted, QSize(32, 24)));
                             told = ok;
                         });
    EXPECT_EQ(store.thumbnailsRunning(), 1);
    ASSERT_TRUE(waitUntil([&] { return told.has_value(); }));
    EXPECT_TRUE(*told);
    EXPECT_EQ(store.thumbnailsRunning(), 0);
    // The 64 by 48 source comes back halved to 32 by 24, and is read from the store without
    // another request.
    const std::optional<QImage> picture = store.thumbnail(wanted, QSize(32, 24));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(32, 24));
    ASSERT_EQ(server.requestCount(), 1);
    const orvane::testing::RecordedRequest& sent = server.requests()[0];
    EXPECT_EQ(sent.path, "/api/v1/events/ev1/keyframes/edge.jpg");
    EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer tok-1"));
    // A picture is asked for with the client's usual JSON header, a sign that the request was
    // built by the client and not by the thumbnail code.
    EXPECT_EQ(sent.header("Accept"), QByteArray("application/json"));
    EXPECT_TRUE(sent.hasHeader("User-Agent"));
    EXPECT_EQ(EphemeralSessionManagers::idleCount(), mainIdleBefore)
        << "no session of the main thread carried the transfer";
    EXPECT_TRUE(leftovers().empty());
    // The store is a fixture member and outlives this test's locals, which the callback holds by
    // reference, so the owner is withdrawn before they go.
    store.forgetThumbnails(&owner);
}

TEST_F(RemoteImageStoreTest, RefusedThumbnailDownloadsGiveNoPictureAndLeaveNoFile) {
    const auto tokened = client("tok-1");
    // What the store then says of why (`told`: some text, not checked to the letter).
    struct Case {
        const char* name;
        ScriptedResponse answer;
        // An empty text means that the exact reason is not compared; `told` still says whether
        // there must be one.
        QString failure;
        bool told = true;
    };
    // A 404 fails without any reason, while a 500 gives a general text with the status and not the
    // message from its body. The redirect leads back to the same server, so following it would be
    // seen as a second request.
    const std::vector<Case> cases = {
        {"missing",
         ScriptedResponse::json(404, R"({"error":{"code":"not_found","message":"não existe"}})"),
         {},
         false},
        {"refused", ScriptedResponse::json(500, R"({"error":{"code":"disk","message":"Disco cheio."}})"),
         QStringLiteral("HTTP 500 ao baixar a mídia do processador.")},
        {"redirected while carrying a token",
         ScriptedResponse::http(302, "", "text/plain", {"Location: " + server.origin().toUtf8() + "/x.jpg"})},
        {"not a picture", ScriptedResponse::http(200, "hello", "image/jpeg"),
         QStringLiteral("Imagem inválida")},
        {"over 8 MiB", jpegAnswer(jpeg + QByteArray(RemoteImageStore::maxDownloadBytes, '\0'))},
    };
    int owner = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.enqueue(c.answer);
        const QString path = QStringLiteral("/events/ev1/keyframes/%1.jpg").arg(c.name);
        std::optional<bool> told;
        store.wantThumbnails(&owner, tokened, {{key(path), QSize(32, 24), path}},
                             [&](const QString&, bool ok) { told = ok; });
        ASSERT_TRUE(waitUntil([&] { return told.has_value(); }));
        EXPECT_FALSE(*told);
        EXPECT_FALSE(store.thumbnail(key(path), QSize(32, 24)));
        const QString why = store.thumbnailFailure(RemoteImageStore::thumbnailKey(key(path), QSize(32, 24)));
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(why, c.failure);
        }
        // Checked for every case, so a missing picture that began to give a reason would fail here
        // as well.
        EXPECT_EQ(!why.isEmpty(), c.told) << why.toStdString();
        EXPECT_EQ(server.requestCount(), 1) << "nothing followed, nothing tried again";
        EXPECT_TRUE(leftovers().empty());
    }
    store.forgetThumbnails(&owner);
}

// A transfer under way stops when its client cancels everything, and when the thread ends with its
// owner, which then tells nothing more.
TEST_F(RemoteImageStoreTest, AThumbnailTransferStopsWithItsClientAndWithItsThread) {
    // No answer gets past its first chunk, so the transfers below can end only by being cancelled
    // or by losing their thread.
    server.setHandler([&](const auto&) { return jpegAnswer(jpeg).stalled(0); });
    int owner = 0;
    std::optional<bool> told;
    const QString path = "/events/ev1/keyframes/edge.jpg";
    store.wantThumbnails(&owner, api, {{key(path), QSize(32, 24), path}},
                         [&](const QString&, bool ok) { told = ok; });
    ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 1; }));
    api->cancelAll();
    ASSERT_TRUE(waitUntil([&] { return told.has_value(); }));
    // Cancelling still runs the callback, with a failure. That differs from ending the thread,
    // which is silent.
    EXPECT_FALSE(*told);
    EXPECT_TRUE(leftovers().empty());
    store.forgetThumbnails(&owner);

    // Used directly and not through the store, so that the test decides when the thread ends.
    auto transfers = std::make_unique<ThumbnailTransfers>();
    bool toldAfterEnd = false;
    // The cancellation is asked for after cancelAll() above; one taken earlier would belong to the
    // transfers already cancelled.
    ThumbnailTransfers::Fetch fetch{api->downloadRequest(path.toStdString()),
                                    RemoteImageStore::maxDownloadBytes, QSize(32, 24), api->cancellation()};
    transfers->fetch(std::move(fetch), [&](std::optional<QImage>) { toldAfterEnd = true; });
    ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 1; }));
    transfers.reset();
    // Nothing releases the stalled answer here, so the count falls to 0 only because the client's
    // side went away.
    ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 0; })) << "the connection is closed";
    // Delivers whatever the ended thread may still have posted to this one. Without it a late
    // callback would stay queued and the check below would pass unnoticed.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(toldAfterEnd);
    EXPECT_TRUE(leftovers().empty());
}

} // namespace
