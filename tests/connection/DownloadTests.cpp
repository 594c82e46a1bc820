// Size-capped downloads against the scripted server: the cap on the announced and on the received
// size, the redirect rule, cancellation, and what is left on disk after every outcome.

#include "AwaitTask.h"
#include "connection/APIClient.h"
#include "connection/BoundedDownloader.h"
#include "connection/TransportError.h"
#include "platform/Clock.h"
#include "support/MarkerRequest.h"
#include "support/QtMessages.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QTemporaryDir>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <stop_token>

using namespace std::chrono_literals;
using namespace orvane::connection;
using orvane::testing::awaitTask;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;
namespace fs = std::filesystem;

namespace {

// Runs downloads through `APIClient`, and in the last test straight through `BoundedDownloader`,
// against a local server that plays back queued answers. A test queues an answer, often built by
// `streamed`, starts the transfer, and then compares the outcome, the recorded requests and the
// files under a temporary folder. Destinations are often filled beforehand, so that a failed
// transfer can be shown to have left the old bytes alone. Where timing matters the server holds
// back part of an answer and the test waits for both the server's stall and the client's byte
// counter before it acts. Time-outs are driven by a manual clock, so no test sits through a real
// one.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so comparing with a non-empty text
    // also shows that the file exists.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the missing parent folders first and cuts an existing file to the new text, so the loops
// below can call it again for the same path and start from known content.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary: it is closed at the end of this statement, so the text is out of
    // its buffer before a download looks at the destination.
    std::ofstream(path, std::ios::binary) << text;
}

// An answer head that announces `length` (or nothing) followed by `body` in `parts` chunks.
ScriptedResponse streamed(const QByteArray& body, std::optional<qint64> length, int parts = 1) {
    // The head is written by hand so that the announced length need not match the body: a test can
    // announce 60,000,000 bytes and send six.
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n";
    if (length) {
        head += "Content-Length: " + QByteArray::number(*length) + "\r\n";
    }
    // Without a Content-Length the closing of the connection is what marks the end of the body, so
    // this header has to stand in both forms of the head.
    head += "Connection: close\r\n\r\n";
    ScriptedResponse response = ScriptedResponse::raw(body, parts);
    // The head becomes chunk 0 and shifts the body parts up by one, which matters for
    // `stalled(n)`, where n is the first chunk held back. With 600 bytes in 4 parts, `stalled(3)`
    // lets the head and two parts of 150 go and holds the rest.
    response.chunks.insert(response.chunks.begin(), head);
    response.pause = 5ms;
    return response;
}

// GoogleTest builds a new fixture for each test, so the queue, the recorded requests and the
// folder start empty in each one. Within a test they carry over, and loops have to clean up
// between their cases.
class Downloads : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        // A fatal failure here keeps the test body from running, so no test writes below an
        // invalid folder path.
        ASSERT_TRUE(folder.isValid());
    }

    // The client keeps using the clock it was given, so a test with its own `ManualClock` declares
    // it before the client; locals are destroyed in reverse order and the clock then outlives its
    // user.
    std::unique_ptr<APIClient>
    makeClient(std::optional<std::string> token = std::nullopt, bool readOnly = false,
               orvane::platform::Clock& clock = orvane::platform::Clock::system()) {
        return std::make_unique<APIClient>(QUrl(server.origin() + "/api/v1"), std::move(token),
                                           EndpointGeneration{"prof_test", server.origin().toStdString(), 1},
                                           readOnly, clock);
    }

    fs::path root() const { return fs::path(folder.path().toStdString()); }

    // Every temporary download file under the test folder.
    std::vector<fs::path> leftovers() const {
        // The search goes down into subfolders because the temporary file is made next to the
        // destination, which may lie in folders the download has just created. Taking the prefix
        // from `BoundedDownloader` keeps the search in step with the name in use.
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(root())) {
            if (entry.path().filename().string().starts_with(BoundedDownloader::temporaryPrefix)) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    template <class T>
    static std::optional<APIError> apiError(const orvane::testing::TaskOutcome<T>& outcome) {
        // `outcome` depends on T, so the word `template` is needed for the compiler to read the
        // `<` after `errorAs` as a template argument list.
        return outcome.template errorAs<APIError>();
    }

    ScriptedHttpServer server;
    QTemporaryDir folder;
};

TEST_F(Downloads, WritesIntoMissingFoldersAndReplacesTheDestination) {
    const fs::path fresh = root() / "a" / "b" / "clip.mp4";
    // The announced 10 is the exact length of "first clip", sent in three parts; neither folder
    // "a" nor "b" exists yet.
    server.enqueue(streamed("first clip", 10, 3));
    auto client = makeClient("tok");
    auto outcome = awaitTask(client->download("/events/E1/clip", fresh, 1000));
    ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
    EXPECT_EQ(readFile(fresh), "first clip");
    const auto& request = server.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/api/v1/events/E1/clip");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "Bearer tok");

    // No length is announced this time, and the text is shorter than the one on disk (6 bytes
    // against 10), so bytes of the old clip left behind the new ones would show in the comparison.
    server.enqueue(streamed("second", std::nullopt, 2));
    outcome = awaitTask(client->download("/events/E1/clip", fresh, 1000));
    ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
    EXPECT_EQ(readFile(fresh), "second");
    // The mask takes the three permission bits of users outside the owner and group; none of them
    // may be set on the finished file.
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::others_all, fs::perms::none);
    EXPECT_TRUE(leftovers().empty());
}

// Walks both sides of the limit: a size equal to the cap passes and one byte more fails, whether
// the size is known from the head or only by counting. The stalled cases could not end by
// themselves, so their failure has to come from the cap.
TEST_F(Downloads, SizeCap) {
    struct Case {
        const char* name;
        ScriptedResponse response;
        std::int64_t cap;
        bool succeeds;
    };
    // In the streamed case 4000 bytes go out in 8 parts of 500. The head and six parts, 3000
    // bytes, are let go before chunk 7 is held; two parts just fill the cap of 1000 and the third
    // passes it.
    const Case cases[] = {
        // Announced above the cap: cut at once, although only a few bytes ever come and the rest stalls.
        {"announced above the cap", streamed("abcdef", 60'000'000, 2).stalled(2), 50'000'000, false},
        {"exactly the cap", streamed("0123456789", 10, 2), 10, true},
        {"announced one byte more", streamed("0123456789X", 11), 10, false},
        // Nothing announced: cut while streaming, before the stalled rest arrives.
        {"received above the cap", streamed(QByteArray(4000, 'z'), std::nullopt, 8).stalled(7), 1000, false},
        {"received exactly the cap", streamed(QByteArray(1000, 'z'), std::nullopt, 4), 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path destination = root() / "cap.bin";
        // Old content is put back for each case, because a case that succeeds replaces it.
        writeFile(destination, "kept");
        server.enqueue(c.response);
        auto client = makeClient();
        const auto outcome = awaitTask(client->download("/events/E1/clip", destination, c.cap), 5s);
        if (c.succeeds) {
            EXPECT_TRUE(outcome.succeeded()) << outcome.errorText();
            EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(destination)), c.cap);
        } else {
            const auto error = apiError(outcome);
            ASSERT_TRUE(error.has_value()) << outcome.errorText();
            // The server answered 200, but the refusal is the client's own, so the status is 0 and
            // the code tells what happened.
            EXPECT_EQ(error->status, 0);
            EXPECT_EQ(error->code, "too_large");
            EXPECT_EQ(error->message, APIError::tooLarge(c.cap).message);
            EXPECT_EQ(readFile(destination), "kept");
        }
        EXPECT_TRUE(leftovers().empty());
        // The held rest is let go only after the outcome has been checked, so it cannot have
        // influenced it. Dropping the connections then keeps an answer of this case from running
        // on into the next one.
        server.releaseStalled();
        server.dropConnections();
    }
    // The loop compares with `tooLarge` itself, so the wording is pinned here once. The megabytes
    // are decimal: 50,000,000 bytes are told as 50 MB.
    EXPECT_EQ(APIError::tooLarge(50'000'000).message,
              "O arquivo excede o limite de 50 MB desta transferência, que foi interrompida.");
}

TEST_F(Downloads, FailedAnswersLeaveTheDestinationAsItWas) {
    // The redirect target lies on the same origin as the request, so the refusal in the token case
    // is due to the token and not to the host. The origin is known only once the server runs.
    const QByteArray sameOrigin = "Location: " + server.origin().toUtf8() + "/api/v1/events/E1/clip2";
    struct Case {
        const char* name;
        std::optional<std::string> token;
        ScriptedResponse response;
        int status;
        std::optional<std::string> code;
        std::string message;
    };
    // The 404 carries a well-formed error body, yet no code and none of its text is expected: a
    // download tells a failed status by its number alone. The two redirects cover the separate
    // grounds for refusal, a token on the request and a foreign origin without one.
    const Case cases[] = {
        {"404, whatever the body", std::nullopt,
         ScriptedResponse::json(404, R"({"error":{"code":"not_found","message":"Sem clipe"}})"), 404,
         std::nullopt, "HTTP 404 ao baixar a mídia do processador."},
        {"500", std::nullopt, ScriptedResponse::http(500, "boom", "text/plain"), 500, std::nullopt,
         "HTTP 500 ao baixar a mídia do processador."},
        {"redirect with a token", "tok", ScriptedResponse::http(302, "", "", {sameOrigin}), 302,
         "redirect_refused", APIError::redirectRefused(302).message},
        {"redirect elsewhere", std::nullopt,
         ScriptedResponse::http(307, "", "", {"Location: http://elsewhere.invalid/clip"}), 307,
         "redirect_refused", APIError::redirectRefused(307).message},
    };
    // Qt complains when a reply is failed twice (the answer's own error, then an abort on top).
    const orvane::testing::QtMessages qtMessages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The request count below is meant per case; a count of 1 then shows that neither redirect
        // was followed.
        server.clearRequests();
        const fs::path destination = root() / "kept.mp4";
        writeFile(destination, "old clip");
        server.enqueue(c.response);
        auto client = makeClient(c.token);
        const auto outcome = awaitTask(client->download("/events/E1/clip", destination, 1000));
        const auto error = apiError(outcome);
        ASSERT_TRUE(error.has_value()) << outcome.errorText();
        EXPECT_EQ(error->status, c.status);
        EXPECT_EQ(error->code, c.code);
        EXPECT_EQ(error->message, c.message);
        EXPECT_EQ(readFile(destination), "old clip");
        EXPECT_EQ(server.requestCount(), 1);
        EXPECT_TRUE(leftovers().empty());
    }
    // A request answered after them: the turns it takes deliver a late second finish of theirs.
    ASSERT_TRUE(orvane::testing::passMarker(makeClient()));
    // Matches a part of Qt's own warning text, collected since before the first case ran.
    EXPECT_EQ(qtMessages.count(QStringLiteral("must only be called once")), 0);
}

TEST_F(Downloads, RedirectWithinTheOriginIsFollowedWithoutAToken) {
    // The Location is relative, so it has to be resolved against the server's origin before the
    // rule can find it to be the same one.
    server.enqueue(ScriptedResponse::http(302, "", "", {"Location: /api/v1/events/E1/clip-moved"}));
    server.enqueue(streamed("moved clip", 10));
    const fs::path destination = root() / "moved.mp4";
    auto client = makeClient();
    const auto outcome = awaitTask(client->download("/events/E1/clip", destination, 1000));
    ASSERT_TRUE(outcome.succeeded()) << outcome.errorText();
    EXPECT_EQ(readFile(destination), "moved clip");
    // Fatal on purpose: the next line reads the second request.
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.requests()[1].path, "/api/v1/events/E1/clip-moved");
}

TEST_F(Downloads, CancellationBeforeAndDuringTheTransfer) {
    const fs::path destination = root() / "cancelled.mp4";
    writeFile(destination, "old clip");
    auto client = makeClient();
    {
        SCOPED_TRACE("before the start: nothing is sent");
        std::stop_source stop;
        // The stop is requested before the download is even created, and no answer is queued, so
        // the outcome can come only from the token.
        stop.request_stop();
        const auto outcome =
            awaitTask(client->download("/events/E1/clip", destination, 1000, stop.get_token()));
        const auto error = outcome.errorAs<TransportError>();
        ASSERT_TRUE(error.has_value()) << outcome.errorText();
        EXPECT_EQ(error->kind(), QNetworkReply::OperationCanceledError);
        EXPECT_EQ(server.requestCount(), 0);
    }
    {
        SCOPED_TRACE("during the transfer");
        std::stop_source stop;
        // The head announces 1200 bytes while the body has 600, so the transfer could not complete
        // even if the stalled parts came.
        server.enqueue(streamed(QByteArray(600, 'y'), 1200, 4).stalled(3));
        const auto received = std::make_shared<std::atomic<std::int64_t>>(0);
        // `watch` hands back the outcome while the transfer is still running, so the test can look
        // at the disk and then request the stop; `awaitTask` would wait for the end.
        auto outcome = orvane::testing::watch(
            client->download("/events/E1/clip", destination, 10'000, stop.get_token(), received));
        // The two parts before the stall are written.
        ASSERT_TRUE(
            orvane::testing::waitUntil([&] { return server.stalledCount() == 1 && *received == 300; }));
        EXPECT_EQ(leftovers().size(), 1u) << "the body streams into a temporary file next to the destination";
        stop.request_stop();
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return outcome->finished; }));
        const auto error = outcome->errorAs<TransportError>();
        ASSERT_TRUE(error.has_value()) << outcome->errorText();
        EXPECT_EQ(error->kind(), QNetworkReply::OperationCanceledError);
        EXPECT_EQ(readFile(destination), "old clip");
        EXPECT_TRUE(leftovers().empty());
        server.dropConnections();
    }
}

TEST_F(Downloads, FileSystemFailuresPassOnAndLeaveNoTemporaryFile) {
    const fs::path occupied = root() / "occupied";
    // A folder with something in it stands where the clip should go, so the finished file cannot
    // take its place. The failure comes after the body has been received, when a temporary file
    // has to be cleared away.
    fs::create_directories(occupied / "inside");
    server.enqueue(streamed("data", 4));
    auto client = makeClient();
    const auto outcome = awaitTask(client->download("/events/E1/clip", occupied, 1000));
    EXPECT_TRUE(outcome.errorAs<fs::filesystem_error>().has_value()) << outcome.errorText();
    EXPECT_TRUE(fs::is_directory(occupied / "inside"));
    EXPECT_TRUE(leftovers().empty());

    // A parent that is a file cannot hold the destination's folder.
    writeFile(root() / "plain", "x");
    server.enqueue(streamed("data", 4));
    const auto blocked =
        awaitTask(client->download("/events/E1/clip", root() / "plain" / "sub" / "f.mp4", 1000));
    EXPECT_TRUE(blocked.errorAs<fs::filesystem_error>().has_value()) << blocked.errorText();
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(Downloads, ReadOnlyClientDownloadsOnlyWhitelistedPaths) {
    auto client = makeClient("read-key", true);
    // The last path differs from the one allowed below only in its ending, `.png` against `.jpg`,
    // so the whitelist has to look at the whole path and not just at the folder.
    for (const char* refused :
         {"/events/E1/sidecar.json", "/recordings/R1/video", "/events/E1/keyframes/k1.png"}) {
        const auto outcome = awaitTask(client->download(refused, root() / "x.bin", 1000));
        const auto error = apiError(outcome);
        ASSERT_TRUE(error.has_value()) << refused << ": " << outcome.errorText();
        EXPECT_EQ(error->status, 403);
        EXPECT_EQ(error->code, "read_only");
    }
    // The 403 was made by the client itself: the server saw none of the three requests.
    EXPECT_EQ(server.requestCount(), 0);

    server.enqueue(streamed("jpeg", 4));
    const auto allowed = awaitTask(client->download("/events/E1/keyframes/k1.jpg", root() / "k1.jpg", 1000));
    EXPECT_TRUE(allowed.succeeded()) << allowed.errorText();
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(Downloads, IdleTimeOutEndsAStalledTransfer) {
    orvane::platform::ManualClock clock;
    auto client = makeClient(std::nullopt, false, clock);
    // 100 bytes go in two parts and the second is held, so 50 arrive of the 200 announced and the
    // transfer stays open until the clock moves.
    server.enqueue(streamed(QByteArray(100, 'q'), 200, 2).stalled(2));
    const fs::path destination = root() / "slow.mp4";
    const auto received = std::make_shared<std::atomic<std::int64_t>>(0);
    auto outcome =
        orvane::testing::watch(client->download("/events/E1/clip", destination, 1000, {}, received));
    // The part before the stall is in, so that the idle time counts from the last of its bytes.
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return server.stalledCount() == 1 && *received == 50; }));
    // The clock moves by exactly the limit, so a silence as long as the limit already counts as a
    // time-out.
    clock.advance(std::chrono::duration_cast<orvane::platform::Duration>(BoundedDownloader::limits.idle));
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return outcome->finished; }));
    const auto error = outcome->errorAs<TransportError>();
    ASSERT_TRUE(error.has_value()) << outcome->errorText();
    EXPECT_EQ(error->kind(), QNetworkReply::TimeoutError);
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_TRUE(leftovers().empty());
    server.dropConnections();
}

// An answer that keeps coming, but too slowly to count as moving, ends at the end of a window of the
// stall floor although no silence ever reaches the idle time-out; one that brings the floor's bytes
// in every window goes on to its end, however long it takes in all.
TEST_F(Downloads, AnAnswerBelowTheStallFloorEndsOneAtTheFloorGoesOn) {
    constexpr auto floor = BoundedDownloader::stallFloor;
    static_assert(floor.window == 60s, "the steps below are laid out for a window of a minute");
    struct Case {
        const char* name;
        // With a floor of, say, 1000 bytes the second case would send 499 at each step, 998 in a
        // window, and the third 500, just the 1000 needed.
        qsizetype stepBytes; // sent at each step; two steps fall in each window
        bool completes;
    };
    const Case cases[] = {
        {"a byte at each step", 1, false},
        {"two bytes short of the floor in each window", floor.bytes / 2 - 1, false},
        {"exactly the floor in each window", floor.bytes / 2, true},
    };
    constexpr int steps = 6; // three windows
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvane::platform::ManualClock clock;
        // The body divides evenly into the steps, so each chunk has `stepBytes` bytes and the
        // received count names the number of chunks taken.
        const QByteArray body(c.stepBytes * steps, 'v');
        server.enqueue(streamed(body, body.size(), steps).steppedByRelease());
        const fs::path destination = root() / "clip.mp4";
        // The downloader is driven directly, without a client, so the test hands it a ready
        // request with a full URL.
        auto downloader = std::make_unique<BoundedDownloader>(1 << 20, clock);
        auto received = std::make_shared<std::atomic<std::int64_t>>(0);
        auto outcome = orvane::testing::watch(
            downloader->run(QNetworkRequest(server.url("/clip")), destination, {}, received));
        // Each step lets one chunk go, waits for the client to have it and moves the clock half a
        // window on: the head and the first chunk come at the window's start. A transfer ends inside
        // `advance`, but its outcome comes a turn later, and by then the server may hold the next
        // chunk already; that chunk is let go to a transfer that has ended, which takes none of it.
        // What the steps count is therefore the chunks the client took, never the releases.
        int taken = 0;
        while (taken < steps && !outcome->finished) {
            ASSERT_TRUE(
                orvane::testing::waitUntil([&] { return server.stalledCount() == 1 || outcome->finished; }));
            if (outcome->finished) {
                break;
            }
            server.releaseStalled();
            ASSERT_TRUE(orvane::testing::waitUntil(
                [&] { return *received == c.stepBytes * (taken + 1) || outcome->finished; }));
            if (*received != c.stepBytes * (taken + 1)) {
                break; // it ended before this chunk
            }
            ++taken;
            // The last chunk completes the body, so no time passes after it. A transfer that goes
            // on takes chunks at 0, 30, 60, 90, 120 and 150 seconds and crosses the window ends at
            // 60 and 120.
            if (taken < steps) {
                clock.advance(30s);
            }
        }
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return outcome->finished; }));
        if (c.completes) {
            EXPECT_TRUE(outcome->succeeded()) << outcome->errorText();
            EXPECT_EQ(readFile(destination), body.toStdString());
        } else {
            // Chunks come at 0 and 30 seconds; the advance after the second one reaches 60 and
            // closes the window on too few bytes.
            EXPECT_EQ(taken, 2) << "it ends with the first window";
            EXPECT_EQ(*received, c.stepBytes * 2) << "and takes nothing of the chunk after it";
            const auto error = outcome->errorAs<TransportError>();
            ASSERT_TRUE(error.has_value()) << outcome->errorText();
            EXPECT_EQ(error->kind(), QNetworkReply::TimeoutError);
            EXPECT_EQ(error->message(), TransportError::timedOut().message()) << "told as any time-out";
            EXPECT_FALSE(fs::exists(destination));
        }
        EXPECT_TRUE(leftovers().empty());
        server.dropConnections();
    }
}

} // namespace
