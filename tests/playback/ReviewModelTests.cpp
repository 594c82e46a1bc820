// The model's review opening and clip playback, its replay metadata and the replay queries, against
// scripted loopback servers: the download and its fetch id, the cap, the streamed clip, closing,
// the metadata's retry, the track order and the focus cache.

#include "app-model/ClipCache.h"
#include "app-model/ModelFixture.h"
#include "connection/APIError.h"
#include "player/ScriptedClipDecoder.h"
#include "records/Equality.h"
#include "support/FloodHttpServer.h"
#include "support/MarkerRequest.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace orvane::app::testing {
namespace {

using orvane::player::testing::ScriptedClip;
using orvane::player::testing::ScriptedClipControl;
using orvane::player::testing::ScriptedClipDecoder;
using orvane::testing::FloodHttpServer;
using orvane::testing::passMarker;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

// Runs the model against loopback servers and checks what opening, replacing and closing a review
// leaves behind: player, file, error and loading state. With a token the clip is downloaded to a
// file named after the event and the fetch id, and then played; without one the player streams it.
// An answer counts only while the fetch id, the connection's generation and the open review are
// still those it was asked under. The later tests set catalog and replay data directly and check
// the track order, the shared timeline and the focus cache. Most steps finish on the event loop,
// so tests wait for a state before they check it.
constexpr const char* eventID = "e/1";

// The clip starts at media time 100, so an observation at 100.5 lies 0.5 s into it. Any state but
// the default is for tests of a clip that cannot be played yet.
records::Event eventWithClip(const std::string& id, const std::string& state = "saved") {
    records::Event event;
    event.id = id;
    event.clip = records::ClipInfo{};
    event.clip->state = state;
    event.clip->timeFaithful = "original";
    event.clip->clipStartPtsS = 100;
    event.clip->fps = 25;
    return event;
}

// With no times the track still has a list of observations, an empty one, and so gives no replay.
records::Track track(const std::string& id, std::vector<double> times) {
    records::Track t;
    t.id = id;
    t.observations = std::vector<records::TrackObservation>{};
    for (double time : times) {
        records::TrackObservation o;
        o.time = records::TimeRef{};
        o.time->mediaPtsS = time;
        o.x = 1;
        o.y = 1;
        t.observations->push_back(o);
    }
    return t;
}

// Replay metadata whose frame map places two frames at 25 q/s from media time 100.
records::ReplayMetadata twoFrameMap() {
    // The first two numbers of a row are the frame's index and its media time; 1 / 25 s = 0.04 s
    // separates the rows.
    records::ReplayMetadata metadata;
    metadata.timeMap = records::ReplayTimeMap{};
    metadata.timeMap->kind = "frame_index";
    metadata.timeMap->fps = 25;
    metadata.timeMap->frames = std::vector<std::vector<double>>{{0, 100.0, 0, 1}, {1, 100.04, 0, 2}};
    return metadata;
}

// Replaces the model's decoders with scripted ones, so the bytes a server sends need not be a
// video, and offers one event with a saved clip and one whose clip is still being prepared.
class ReviewModel : public ModelFixture {
protected:
    void SetUp() override {
        build();
        model->playbackDecoders =
            [this](const std::filesystem::path& file) -> std::unique_ptr<player::ClipDecoder> {
            // Noted before the decoder is made, so a test can name the file even when the player
            // owns the copy.
            decodedFiles.push_back(file);
            return std::make_unique<player::testing::ScriptedClipDecoder>(
                player::testing::ScriptedClip::regular(10, 25), control);
        };
        model->catalog.events.set({eventWithClip(eventID), eventWithClip("e2", "preparing")});
    }

    // The model talks to `base` from now on, with the generation of profile "prof/a", counter 3.
    void useEngine(const QUrl& base, std::optional<std::string> token, bool readOnly = false) {
        // The generation is set before the client is built from it. Calling this again puts the
        // counter back to 3, which undoes a test's switch to another connection.
        model->epochs.counter = 3;
        model->epochs.current = connection::EndpointGeneration{"prof/a", base.toString().toStdString(), 3};
        // The system clock: a request of the review's context may outlive the test's model.
        model->link.api.set(std::make_shared<connection::APIClient>(
            base, std::move(token), model->epochs.current, readOnly, platform::Clock::system()));
    }

    // The slash in the profile's name becomes an underscore, so the generation stays a single
    // folder: "prof/a" with counter 3 gives "prof_a-3".
    static std::filesystem::path clipFolder() { return ClipCache::root() / "prof_a-3"; }

    // An engine whose clip answers come from `clips` in turn (the last one repeats); every other
    // request is refused.
    void serveClips(ScriptedHttpServer& engine, std::vector<ScriptedResponse> clips) {
        // The handler may be copied, so the answers and the position among them are shared; each
        // copy then goes on from the same place.
        auto queue = std::make_shared<std::vector<ScriptedResponse>>(std::move(clips));
        auto served = std::make_shared<std::size_t>(0);
        engine.setHandler([queue, served](const orvane::testing::RecordedRequest& request) {
            if (request.path.endsWith("/clip")) {
                // With two answers, requests 0, 1 and 2 get answers 0, 1 and 1. The list must not
                // be empty, since its size less one would wrap around.
                const std::size_t at = std::min(*served, queue->size() - 1);
                ++*served;
                return (*queue)[at];
            }
            return ScriptedResponse::json(404, R"({"error": {"code": "x", "message": "nada"}})");
        });
    }

    // Other requests, such as the one for the replay metadata, are recorded too and must not be
    // counted.
    static int clipRequests(const ScriptedHttpServer& engine) {
        return static_cast<int>(std::count_if(engine.requests().begin(), engine.requests().end(),
                                              [](const auto& r) { return r.path.endsWith("/clip"); }));
    }

    std::shared_ptr<player::testing::ScriptedClipControl> control =
        std::make_shared<player::testing::ScriptedClipControl>();
    // The files handed to the decoder factory, in the order of the calls.
    std::vector<std::filesystem::path> decodedFiles;
};

// The clip downloaded whole before it plays tells a stall as the streamed clip does.
TEST_F(ReviewModel, AStalledDownloadSaysForHowLongUntilItEnds) {
    ScriptedHttpServer engine;
    engine.start();
    // The answer stops partway and stays open until the test lets it go, so the download neither
    // ends nor fails by itself.
    serveClips(engine, {ScriptedResponse::http(200, QByteArray(4000, 'x'), "video/mp4").split(4).stalled(2)});
    useEngine(engine.url("/api/v1"), "secret");
    model->openReview(eventID);
    ASSERT_TRUE(waitUntil([&] { return engine.stalledCount() == 1; }));
    EXPECT_FALSE(model->review.playbackDownloadStalledFor.peek())
        << "nothing stalled yet on the model's clock";
    // Second by second; the bytes sent before the stall may land on any of them.
    for (int second = 0; second < 30 && model->review.playbackDownloadStalledFor.peek().value_or(0) < 3;
         ++second) {
        // The fixture's clock moves only by these steps. Events run after each one, so that bytes
        // arriving late can start the count again; hence up to 30 steps to reach a stall of 3 s.
        clock.advance(1s);
        QCoreApplication::processEvents();
    }
    EXPECT_GE(model->review.playbackDownloadStalledFor.peek().value_or(0), 3);
    EXPECT_TRUE(model->review.playbackLoading.peek()) << "a stall is not a failure";
    engine.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return model->review.playback.peek() != nullptr; }));
    // The stall is told only while the download runs; it must be gone once the player is there.
    EXPECT_FALSE(model->review.playbackDownloadStalledFor.peek());
}

TEST_F(ReviewModel, WithATokenTheClipIsDownloadedAndTheReviewsEndDeletesIt) {
    ScriptedHttpServer engine;
    engine.start();
    serveClips(engine, {ScriptedResponse::http(200, "clip bytes", "video/mp4")});
    useEngine(engine.url("/api/v1"), "secret");
    model->openReview(eventID);
    EXPECT_EQ(model->navigation.reviewEventID.peek(), eventID);
    // Loading is set before openReview returns, so a view never shows an open review with neither
    // a clip nor a sign of one.
    EXPECT_TRUE(model->review.playbackLoading.peek());
    // Read while the download runs, as the id is part of the file's name.
    const std::int64_t fetch = model->playbackFetchID;
    ASSERT_TRUE(waitUntil([&] { return model->review.playback.peek() != nullptr; }));
    EXPECT_FALSE(model->review.playbackLoading.peek());
    // The event id is made fit for a file name in the same way as the profile: "e/1" becomes
    // "e_1".
    const std::filesystem::path file = clipFolder() / ("e_1-" + std::to_string(fetch) + ".mp4");
    EXPECT_EQ(model->review.playback.peek()->temporaryFile, file);
    EXPECT_EQ(decodedFiles, std::vector{file});
    EXPECT_TRUE(std::filesystem::exists(file));
    const auto clipRequest = std::find_if(engine.requests().begin(), engine.requests().end(),
                                          [](const auto& r) { return r.path.endsWith("/clip"); });
    ASSERT_NE(clipRequest, engine.requests().end());
    // In the address the slash is encoded instead, so that the id stays one path segment.
    EXPECT_EQ(clipRequest->path, "/api/v1/events/e%2F1/clip");
    EXPECT_EQ(clipRequest->header("Authorization"), QByteArray("Bearer secret"));

    // Opening the same event again keeps the player and fetches nothing.
    const std::shared_ptr<player::ReviewPlayback> player = model->review.playback.peek();
    model->openReview(eventID);
    EXPECT_EQ(model->review.playback.peek(), player);
    EXPECT_FALSE(model->review.playbackLoading.peek());
    // The marker request goes out after anything openReview may have sent, so a second clip
    // request would be in the count by now.
    ASSERT_TRUE(passMarker(model->link.api.peek()));
    EXPECT_EQ(clipRequests(engine), 1);

    // Moved away from the events on purpose, so that the check below sees closeReview bring the
    // section back.
    model->navigation.section.set(Section::observe);
    model->closeReview();
    EXPECT_FALSE(model->navigation.reviewEventID.peek());
    EXPECT_EQ(model->review.playback.peek(), nullptr);
    // The test's own reference keeps the player alive after the model let go of it, so it can
    // still be asked.
    EXPECT_TRUE(player->isShutdown());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(model->navigation.section.peek(), Section::events);
    EXPECT_TRUE(model->review.reviewDrafts.peek().contains(eventID)) << "the draft stays";
}

// Each case breaks one of the conditions under which an answer counts, while the answer is held at
// the server. The late clip must then leave neither a player nor a file.
TEST_F(ReviewModel, ADownloadThatNoLongerCountsLeavesNoFileAndNoPlayer) {
    ScriptedHttpServer engine;
    engine.start();
    useEngine(engine.url("/api/v1"), "secret");
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
    };
    const std::vector<Case> cases{
        {"fetch id advanced", [&] { model->playbackFetchID += 1; }},
        {"another connection", [&] { model->epochs.current.counter += 1; }},
        {"review left", [&] { model->navigation.reviewEventID.set(std::string("e2")); }},
    };
    for (const Case& c : cases) {
        // Builds the connection anew for each case, since the second one raises the generation's
        // counter.
        useEngine(engine.url("/api/v1"), "secret");
        // Leaves no review open, so that openReview starts a new fetch instead of keeping the last
        // one.
        model->navigation.reviewEventID.set(std::nullopt);
        engine.clearRequests();
        serveClips(engine, {ScriptedResponse::http(200, "late clip", "video/mp4").stalled(0)});
        model->openReview(eventID);
        // Taken before the change, because the first case moves the id on and the file would carry
        // the old one.
        const std::int64_t fetch = model->playbackFetchID;
        ASSERT_TRUE(waitUntil([&] { return engine.stalledCount() == 1; })) << c.name;
        c.meanwhile();
        engine.releaseStalled();
        const std::filesystem::path file = clipFolder() / ("e_1-" + std::to_string(fetch) + ".mp4");
        ASSERT_TRUE(waitUntil([&] { return engine.stalledCount() == 0; }));
        // The released answer was sent before the marker was asked for.
        ASSERT_TRUE(passMarker(model->link.api.peek()));
        // The checks below are for things that must not be there, so whatever is still queued has
        // to run first.
        ASSERT_TRUE(orvane::testing::settle());
        // Dropping the answer must not lead to asking again.
        EXPECT_EQ(clipRequests(engine), 1) << c.name;
        EXPECT_EQ(model->review.playback.peek(), nullptr) << c.name;
        EXPECT_FALSE(std::filesystem::exists(file)) << c.name;
        model->closeReview();
    }
}

// The first answer is held while the second goes through, so the newer fetch ends before the older
// one.
TEST_F(ReviewModel, ASecondPrepareCancelsTheRunningDownloadAndStartsTheNextFetch) {
    ScriptedHttpServer engine;
    engine.start();
    useEngine(engine.url("/api/v1"), "secret");
    serveClips(engine, {ScriptedResponse::http(200, "first", "video/mp4").stalled(0),
                        ScriptedResponse::http(200, "second", "video/mp4")});
    model->openReview(eventID);
    const std::int64_t first = model->playbackFetchID;
    ASSERT_TRUE(waitUntil([&] { return engine.stalledCount() == 1; }));
    model->preparePlayback(eventID); // the event was re-read while the first download ran
    // A new id gives the second download its own file name, so the older one, still being
    // cancelled, cannot write into or remove its copy.
    EXPECT_EQ(model->playbackFetchID, first + 1);
    EXPECT_TRUE(model->review.playbackLoading.peek());
    ASSERT_TRUE(waitUntil([&] { return model->review.playback.peek() != nullptr; }));
    EXPECT_EQ(model->review.playback.peek()->temporaryFile,
              clipFolder() / ("e_1-" + std::to_string(first + 1) + ".mp4"));
    // Let go only after the second player is there: the end of the old transfer must not disturb
    // it.
    engine.releaseStalled();
    // The cancelled download removes its partial copy once its transfer has ended.
    const auto firstCopy = clipFolder() / ("e_1-" + std::to_string(first) + ".mp4");
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(firstCopy); }));
    EXPECT_FALSE(model->review.playbackError.peek()) << "the cancelled download reports nothing";
    model->closeReview();
}

// The limit is 256 * 1024 * 1024 bytes. A clip of exactly that size is kept whole, and one byte
// more fails, whether the server announces the length or the excess shows only while receiving.
TEST_F(ReviewModel, TheReadOnlyCapHoldsToTheByte) {
    constexpr std::int64_t cap = 268'435'456;
    struct Case {
        const char* name;
        QByteArray head;
        std::int64_t bytes;
        bool succeeds;
    };
    // Everything up to the number, so that each case can announce its own length.
    const QByteArray length = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: ";
    const std::vector<Case> cases{
        {"exactly the cap", length + QByteArray::number(cap) + "\r\n\r\n", cap, true},
        {"one byte more, unannounced", FloodHttpServer::headWithoutLength("video/mp4"), cap + 1, false},
        {"announced above the cap", length + QByteArray::number(cap + 1) + "\r\n\r\n", cap + 1, false},
    };
    for (const Case& c : cases) {
        FloodHttpServer::Answer answer;
        answer.head = c.head;
        // The body is sent as filler, so its size alone decides the outcome.
        answer.fillerBytes = c.bytes;
        FloodHttpServer engine(answer);
        engine.start();
        // The last argument makes the connection read-only, which is what brings the cap in.
        useEngine(engine.url("/api/v1"), "key", true);
        // A read-only connection lets out only plain ids (an encoded "/" is refused before sending).
        model->catalog.events.set({eventWithClip("e1")});
        model->openReview("e1");
        // A quarter of a gigabyte goes through the loopback here, hence the far longer limit than
        // elsewhere.
        ASSERT_TRUE(waitUntil([&] { return !model->review.playbackLoading.peek(); }, 120s)) << c.name;
        if (c.succeeds) {
            ASSERT_NE(model->review.playback.peek(), nullptr)
                << c.name << ": " << model->review.playbackError.peek().value_or("");
            // The size on disk shows that the last allowed byte was written, not cut off.
            EXPECT_EQ(std::filesystem::file_size(*model->review.playback.peek()->temporaryFile),
                      static_cast<std::uintmax_t>(cap));
            EXPECT_FALSE(model->review.playbackError.peek());
        } else {
            EXPECT_EQ(model->review.playback.peek(), nullptr) << c.name;
            // Both ways of exceeding the cap must give the same message, the one that names the
            // limit.
            EXPECT_EQ(model->review.playbackError.peek(), connection::APIError::tooLarge(cap).message)
                << c.name;
        }
        // Closing removes the large copy before the next case writes its own.
        model->closeReview();
    }
}

TEST_F(ReviewModel, WithoutATokenThePlayerStreamsTheEnginesClipWithoutHeaders) {
    ScriptedHttpServer engine;
    engine.start();
    engine.setHandler([](const orvane::testing::RecordedRequest&) {
        return ScriptedResponse::http(200, "streamed", "video/mp4");
    });
    useEngine(engine.url("/api/v1"), std::nullopt);
    model->openReview(eventID);
    // No wait here: without a token the player is made inside openReview, and fetching the clip is
    // the player's work.
    ASSERT_NE(model->review.playback.peek(), nullptr);
    EXPECT_FALSE(model->review.playbackLoading.peek());
    // The model has no file of its own to delete in this mode; the copy belongs to the player.
    EXPECT_FALSE(model->review.playback.peek()->temporaryFile);
    // The decoder is asked for only once the player has a copy to open, so its path is known from
    // here on.
    ASSERT_TRUE(waitUntil([&] { return decodedFiles.size() == 1; }));
    bool clipAsked = false;
    for (const auto& request : engine.requests()) {
        // Looked for in a loop, since the replay metadata may be asked for from the same server.
        if (request.path == "/api/v1/events/e%2F1/clip") {
            clipAsked = true;
            EXPECT_FALSE(request.hasHeader("Authorization"));
        }
    }
    EXPECT_TRUE(clipAsked);
    const std::filesystem::path copy = decodedFiles[0];
    EXPECT_TRUE(std::filesystem::exists(copy));
    model->closeReview();
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the player's own copy goes with it";

    // A clip that is not ready gets no player, and the player of another event is shut down.
    model->openReview(eventID);
    // Keeps the old player alive past the switch, so that its shutdown can be seen.
    const std::shared_ptr<player::ReviewPlayback> previous = model->review.playback.peek();
    // The clip of this event is still "preparing".
    model->openReview("e2");
    EXPECT_EQ(model->review.playback.peek(), nullptr);
    EXPECT_TRUE(previous->isShutdown());
    // Such a clip gets no replay request either, so nothing is marked as loading.
    EXPECT_FALSE(model->review.replayLoading.peek().contains("e2"));
}

TEST_F(ReviewModel, AFailedDownloadReportsTheEnginesText) {
    ScriptedHttpServer engine;
    engine.start();
    engine.setHandler([](const orvane::testing::RecordedRequest& request) {
        if (request.path.endsWith("/clip")) {
            // The error has the engine's own shape, a code with a message, and not just a bare
            // status.
            return ScriptedResponse::json(
                404, R"({"error": {"code": "clip_unavailable", "message": "Sem clipe."}})");
        }
        return ScriptedResponse::json(500, "{}");
    });
    useEngine(engine.url("/api/v1"), "secret");
    model->openReview(eventID);
    // The end of loading is the signal for both outcomes, so the wait does not take the failure
    // for granted.
    ASSERT_TRUE(waitUntil([&] { return !model->review.playbackLoading.peek(); }));
    EXPECT_EQ(model->review.playback.peek(), nullptr);
    ASSERT_TRUE(model->review.playbackError.peek());
    EXPECT_FALSE(model->review.playbackError.peek()->empty());
    model->closeReview();
    // The error belongs to the review, so closing clears it and the next review starts without
    // one.
    EXPECT_FALSE(model->review.playbackError.peek());
}

TEST_F(ReviewModel, DestroyingTheModelWhileTheClipDownloadsIsSafe) {
    ScriptedHttpServer engine;
    engine.start();
    serveClips(engine, {ScriptedResponse::http(200, "late", "video/mp4").stalled(0)});
    useEngine(engine.url("/api/v1"), "secret");
    model->openReview(eventID);
    // Worked out before the model goes, since the fetch id lives in it.
    const std::filesystem::path file =
        clipFolder() / ("e_1-" + std::to_string(model->playbackFetchID) + ".mp4");
    ASSERT_TRUE(waitUntil([&] { return engine.stalledCount() == 1; }));
    // A weak reference watches the client without keeping it alive; the running request is then
    // what still holds it.
    const std::weak_ptr<connection::APIClient> client = model->link.api.peek();
    // The model goes first and the answer comes after, so the callback has to cope with a model
    // that is no longer there.
    model.reset();
    engine.releaseStalled();
    // The download that held the client ended, and the client with it: the answer went nowhere else.
    ASSERT_TRUE(waitUntil([&] { return client.expired(); }));
    // With the model gone, the download itself must have removed its copy.
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Follows one event through failure, a second try, success and a superseded answer. A failure is
// remembered but may be tried again, while a success is kept and not fetched again.
TEST_F(ReviewModel, ReplayMetadataIsFetchedOnceAndAgainAfterAFailure) {
    ScriptedHttpServer engine;
    engine.start();
    useEngine(engine.url("/api/v1"), std::nullopt);
    engine.enqueue(ScriptedResponse::json(500, R"({"error": {"code": "x", "message": "falhou"}})"));
    model->loadReplayMetadata(eventID);
    // Marked before the call returns, which is what lets a second call see that one is already
    // running.
    EXPECT_TRUE(model->review.replayLoading.peek().contains(eventID));
    ASSERT_TRUE(waitUntil([&] { return model->review.replayUnavailable.peek().contains(eventID); }));
    EXPECT_FALSE(model->review.replayLoading.peek().contains(eventID));

    // Held, so that the state in the middle of the request can be looked at.
    engine.enqueue(ScriptedResponse::json(200, R"({"event_id": "e/1", "time_map": {"kind": "original_cut"}})")
                       .stalled(0));
    model->loadReplayMetadata(eventID);
    EXPECT_FALSE(model->review.replayUnavailable.peek().contains(eventID))
        << "not final: removed while it runs";
    // Comes while the first of the two is still held; the count below shows that it sent nothing.
    model->loadReplayMetadata(eventID);
    ASSERT_TRUE(waitUntil([&] { return engine.stalledCount() == 1; }));
    const auto replayRequests = [&] {
        return std::count_if(engine.requests().begin(), engine.requests().end(),
                             [](const auto& r) { return r.path.endsWith("/replay"); });
    };
    ASSERT_TRUE(passMarker(model->link.api.peek()));
    // The failed request and the held one.
    EXPECT_EQ(replayRequests(), 2) << "no second request while one runs";
    engine.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return model->review.replayByEvent.peek().contains(eventID); }));
    EXPECT_EQ(engine.requests().at(1).path, "/api/v1/events/e%2F1/replay") << "the one let go";
    model->loadReplayMetadata(eventID);
    ASSERT_TRUE(passMarker(model->link.api.peek()));
    EXPECT_EQ(replayRequests(), 2) << "fetched once per event";
    // The kind follows the "original_cut" of the answer, so the metadata has reached the timeline.
    EXPECT_EQ(model->timeline(eventID)->kind(), player::ClipTimeline::Kind::originalCut());

    // A body that is no replay description counts as none; a newer connection drops the answer.
    model->review.replayByEvent.set({});
    // The frame's second value is null where a number is needed, so the body is valid JSON but
    // cannot be read as a replay.
    engine.enqueue(ScriptedResponse::json(200, R"({"time_map": {"frames": [[0, null]]}})"));
    model->loadReplayMetadata(eventID);
    ASSERT_TRUE(waitUntil([&] { return model->review.replayUnavailable.peek().contains(eventID); }));
    engine.enqueue(ScriptedResponse::json(200, "{}").stalled(0));
    model->loadReplayMetadata(eventID);
    ASSERT_TRUE(waitUntil([&] { return engine.stalledCount() == 1; }));
    // The request was sent under counter 3, so its answer now belongs to an older connection.
    model->epochs.current.counter += 1;
    engine.releaseStalled();
    // The released answer was sent before the marker was asked for.
    ASSERT_TRUE(passMarker(model->link.api.peek()));
    // Gives a wrongly accepted answer the time to show itself before the checks.
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_TRUE(model->review.replayLoading.peek().contains(eventID))
        << "a superseded answer touches nothing";
    EXPECT_FALSE(model->review.replayByEvent.peek().contains(eventID));
}

TEST_F(ReviewModel, ReplayTracksRunPrimaryFirstThenByTimeWithNaNLast) {
    records::Event event = eventWithClip(eventID);
    event.primaryTrackId = "p";
    model->catalog.events.set({event});
    // The ids in the order the model lists them, so that each check reads as one line.
    auto order = [&] {
        std::vector<std::string> ids;
        for (const player::TrackReplay& r : *model->replayTracks(eventID)) {
            ids.push_back(r.trackID());
        }
        return ids;
    };
    EXPECT_TRUE(order().empty());
    EXPECT_EQ(model->replayTrack(eventID), nullptr);
    EXPECT_EQ(model->replayFocus(eventID), std::nullopt);
    // A stored key without a track could later pass for a cached answer.
    EXPECT_TRUE(model->replayFocusKey.empty()) << "nothing stored without a track";

    // Two tracks carry the primary id and one has no usable observation.
    std::vector<records::Track> tracks{track("late", {9.0}), track("p", {8.0}), track("early", {1.0}),
                                       track("p", {7.0}),    track("none", {}), track("same", {1.0})};
    model->catalog.tracksByEvent.set({{eventID, tracks}});
    // Both tracks with the primary id come first although "early" began before them. "early" and
    // "same" start together at 1.0 and keep their given order, and "none" is left out as it has
    // nothing to replay.
    EXPECT_EQ(order(), (std::vector<std::string>{"p", "p", "early", "same", "late"}));
    // Without a primary id: by first time.
    event.primaryTrackId.reset();
    model->catalog.events.set({event});
    // Now 1.0, 1.0, 7.0, 8.0 and 9.0, with the two tracks named "p" at their place in time.
    EXPECT_EQ(order(), (std::vector<std::string>{"early", "same", "p", "p", "late"}));
    model->catalog.tracksByEvent.set({{eventID, {track("b", {5.0}), track("a", {2.0})}}});
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b"}));

    // The choice falls back to the first replay when the chosen track has none.
    model->review.replayTrackChoice.set({{eventID, "none"}});
    EXPECT_EQ(model->replayTrack(eventID)->trackID(), "a");
    model->review.replayTrackChoice.set({{eventID, "b"}});
    EXPECT_EQ(model->replayTrack(eventID)->trackID(), "b");
}

TEST_F(ReviewModel, TheTimelineAndTheTracksAreBuiltOncePerData) {
    records::ReplayMetadata metadata = twoFrameMap();
    model->review.replayByEvent.set({{eventID, metadata}});
    model->catalog.tracksByEvent.set({{eventID, {track("t", {100.0})}}});
    // Holding the results keeps them alive, so an equal pointer later means the same object and
    // not a reused address.
    const auto timeline = model->timeline(eventID);
    const auto tracks = model->replayTracks(eventID);
    EXPECT_EQ(timeline->frames().size(), 2u);
    EXPECT_EQ(model->timeline(eventID), timeline) << "asked again: the same timeline";
    EXPECT_EQ(model->replayTracks(eventID), tracks);
    // The chosen replay points into the shared list instead of being a copy.
    EXPECT_EQ(model->replayTrack(eventID).get(), &tracks->front());

    // Each source of the data builds it anew: the replay map, the event's clip, the tracks and the
    // event's primary track.
    metadata.timeMap->frames->push_back({2, 100.08, 0, 3});
    model->review.replayByEvent.set({{eventID, metadata}});
    const auto longer = model->timeline(eventID);
    EXPECT_EQ(longer->frames().size(), 3u);
    records::Event event = eventWithClip(eventID);
    // Only the clip's frame rate differs here, so the timeline has to change while the tracks
    // stay.
    event.clip->fps = 30;
    model->catalog.events.set({event});
    EXPECT_NE(model->timeline(eventID), longer);
    EXPECT_EQ(model->replayTracks(eventID), tracks) << "the clip does not touch the tracks";
    // The new track "u" starts at 99, before "t", and so would lead the list by time.
    model->catalog.tracksByEvent.set({{eventID, {track("t", {100.0}), track("u", {99.0})}}});
    const auto more = model->replayTracks(eventID);
    EXPECT_EQ(more->size(), 2u);
    event.primaryTrackId = "t";
    model->catalog.events.set({event});
    // As the primary track "t" comes first although "u" is earlier, which shows that the list was
    // built again.
    EXPECT_EQ(model->replayTracks(eventID)->front().trackID(), "t");
}

TEST_F(ReviewModel, TheFocusIsCachedByItsKey) {
    model->catalog.tracksByEvent.set({{eventID, {track("t", {100.5, 100.6})}}});
    const std::optional<double> focus = model->replayFocus(eventID);
    ASSERT_TRUE(focus);
    // The first observation at 100.5 lies 0.5 s into the clip. Half a frame, 0.5 / 25 = 0.02 s, is
    // added, so the result is 0.52 s, in the middle of a frame instead of on its edge.
    EXPECT_DOUBLE_EQ(*focus, 0.5 + 0.5 / 25);
    // Event, track, number of observations, number of frames in the map, and the reason for a
    // missing map or "ok".
    EXPECT_EQ(model->replayFocusKey.at(eventID), "e/1|t|2|0|ok");

    // The same key answers from the cache, without computing again.
    model->replayFocusValue[eventID] = 42.0;
    EXPECT_EQ(model->replayFocus(eventID), 42.0);

    // More observations change the key: computed again.
    model->catalog.tracksByEvent.set({{eventID, {track("t", {100.2, 100.5, 100.6})}}});
    // The third observation turns the 2 in the key into 3, and the planted 42 is given up for 0.2
    // + 0.02 = 0.22 s.
    EXPECT_NEAR(*model->replayFocus(eventID), 0.2 + 0.5 / 25, 1e-9);

    // The metadata arriving turns the timeline into a frame map: the key changes again.
    records::ReplayMetadata metadata = twoFrameMap();
    model->review.replayByEvent.set({{eventID, metadata}});
    EXPECT_EQ(model->replayFocus(eventID), std::nullopt) << "no frame shows one of its sequence numbers";
    // The observations are still 3; the 2 now stands for the frames of the map.
    EXPECT_EQ(model->replayFocusKey.at(eventID), "e/1|t|3|2|ok");
    model->replayFocusValue[eventID] = 7.0;
    // The key stays while its value is gone, which is how a focus of none is stored.
    model->replayFocusValue.erase(eventID);
    EXPECT_EQ(model->replayFocus(eventID), std::nullopt) << "a cached none answers as none";

    // The two rows are still in the metadata, but with this kind they no longer count, so the key
    // goes back to 0 frames.
    metadata.timeMap->kind = "none";
    metadata.timeMap->reason = "frame_map_too_large";
    model->review.replayByEvent.set({{eventID, metadata}});
    // Called for its effect on the stored key; the focus itself does not matter here.
    model->replayFocus(eventID);
    // The reason is part of the key, so metadata that arrives without a usable map still differs
    // from having none yet.
    EXPECT_EQ(model->replayFocusKey.at(eventID), "e/1|t|3|0|frame_map_too_large");
}

} // namespace
} // namespace orvane::app::testing
