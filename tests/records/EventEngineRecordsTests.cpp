// The stand-in engine's events, tracks, scenes, scene memory, analysis jobs, sharing, identity and
// discovery answers, its event-stream messages and its preview overlays, read with the records.
// Each answer must read, and what the record writes back must carry every key the engine sent
// (a null may be left out), so that no key is silently dropped on the way in.

#include "connection/PreviewPartParser.h"
#include "connection/SSEFraming.h"
#include "records/AnalysisJob.h"
#include "records/CalibrationReview.h"
#include "records/CameraDiscovery.h"
#include "records/Coding.h"
#include "records/EngineState.h"
#include "records/Equality.h"
#include "records/EventsPage.h"
#include "records/LinkedProcessor.h"
#include "records/OverlayPayload.h"
#include "records/Pattern.h"
#include "records/ProcessorIdentity.h"
#include "records/ReplayMetadata.h"
#include "records/Scene.h"
#include "records/SceneContext.h"
#include "records/SceneReviewItem.h"
#include "records/ServerShare.h"
#include "records/Source.h"
#include "records/StreamMessages.h"
#include "records/Track.h"
#include "support/SharedEngineTest.h"
#include "support/WaitUntil.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orvane::records {
namespace {

using orvane::testing::StandInEngine;
using namespace std::chrono_literals;

// Where `written` differs from `sent` as data: keys it lost (a null sent may be left out), keys it
// added, and values that changed (numbers compare by value). Paths look like "a.b[2].c".
void differences(const boost::json::value& sent, const boost::json::value& written, const std::string& at,
                 std::vector<std::string>& out) {
    // Numbers are handled before the kind check because the JSON library keeps signed, unsigned
    // and floating-point numbers as separate kinds: 2 sent and 2.0 written are the same value, yet
    // would be reported as "(kind)".
    if (sent.is_number() && written.is_number()) {
        if (sent.to_number<double>() != written.to_number<double>())
            out.push_back(at + " (value)");
        return;
    }
    // Past this check both values have the same kind. The branches below test `sent` alone and
    // rely on it, since `get_object` and `get_array` require that the value really holds that
    // kind.
    if (sent.kind() != written.kind()) {
        out.push_back(at + " (kind)");
        return;
    }
    if (sent.is_object()) {
        const auto& a = sent.get_object();
        const auto& b = written.get_object();
        // With {"a":{"b":1}} sent and {"a":{}} written, the recursion enters at path "a" and
        // reports "a.b (lost)". Had "b" been null, nothing would be reported. A null that comes
        // back as some value is still a "(kind)" difference.
        for (const auto& member : a) {
            const std::string path =
                at.empty() ? std::string(member.key()) : at + "." + std::string(member.key());
            if (const auto* other = b.if_contains(member.key()))
                differences(member.value(), *other, path, out);
            else if (!member.value().is_null())
                out.push_back(path + " (lost)");
        }
        // The loop above visits just the keys that were sent, so keys that the record made up need
        // a pass of their own. Here a null is not excused: writing one for a key that was never
        // sent counts as added.
        for (const auto& member : b)
            if (!a.contains(member.key()))
                out.push_back((at.empty() ? "" : at + ".") + std::string(member.key()) + " (added)");
        return;
    }
    if (sent.is_array()) {
        const auto& a = sent.get_array();
        const auto& b = written.get_array();
        // Lists of different length are reported once and not compared item by item: indexing `b`
        // with the length of `a` could run past its end.
        if (a.size() != b.size()) {
            out.push_back(at + " (length)");
            return;
        }
        for (std::size_t i = 0; i < a.size(); ++i)
            differences(a[i], b[i], at + "[" + std::to_string(i) + "]", out);
        return;
    }
    // Strings, booleans and nulls end up here.
    if (sent != written)
        out.push_back(at + " (value)");
}

// Reads `body` as T and expects the record to write back the same data. Returns the record, or
// nothing after reporting the failure.
template <class T>
std::optional<T> readAll(const std::string& body, const std::string& what) {
    auto read = decode<T>(body);
    // EXPECT and not ASSERT, because an ASSERT macro returns without a value and this function
    // returns an optional. The failure is recorded here, and the empty result lets the caller stop
    // with an ASSERT of its own.
    EXPECT_TRUE(read.ok()) << what << ": " << (read.ok() ? "" : read.error().what()) << "\n" << body;
    if (!read.ok())
        return std::nullopt;
    // The comparison works on parsed values and looks members up by key, so neither the order of
    // keys nor the spacing of the text matters.
    auto written = encodeValue(*read);
    EXPECT_TRUE(written.ok()) << what << ": " << (written.ok() ? "" : written.error().what());
    if (written.ok()) {
        std::vector<std::string> found;
        differences(boost::json::parse(body), *written, "", found);
        EXPECT_TRUE(found.empty()) << what << ": " << ::testing::PrintToString(found) << "\nsent:    " << body
                                   << "\nwritten: " << boost::json::serialize(*written);
    }
    // A record that wrote back something different has already failed the test but is still
    // returned, so the caller's own checks run as well.
    return std::move(read).value();
}

class EventEngineRecords : public orvane::testing::SharedEngineTest {
protected:
    struct Answer {
        int status = 0;
        std::string body;
        bool served() const { return status != 404 && status != 405; }
    };

    // One call under /api/v1 with the administrator's key, as the operator makes it; `body` is sent
    // as JSON when not empty.
    static Answer call(const QByteArray& method, const std::string& path, const std::string& body = {}) {
        // `path` is appended as it is, so it must begin with a slash; it may carry a query, as in
        // "/events?limit=50".
        const auto reply = engine_->request(method, "/api/v1" + QString::fromStdString(path),
                                            QByteArray::fromStdString(body), engine_->asAdministrator());
        return {reply.status, reply.body.toStdString()};
    }

    // The body of a call that must succeed; empty (and a skip is due) when the stand-in does not
    // serve the path.
    static std::string ok(const QByteArray& method, const std::string& path, const std::string& body = {}) {
        const Answer answer = call(method, path, body);
        if (!answer.served())
            return {};
        // A status other than 200 fails the test, but the body is still handed on, so the caller
        // goes on to decode whatever came.
        EXPECT_EQ(answer.status, 200) << method.toStdString() << " " << path << ": " << answer.body;
        return answer.body;
    }

    // The first event of the catalog that has a clip file.
    static std::string eventWithClip() {
        // The search covers one page of at most 50 events. If the page cannot be decoded or no
        // event has a clip, the id is empty, and callers have to check for that before they build
        // a path from it.
        auto page = decode<EventsPage>(ok("GET", "/events?limit=50"));
        if (!page.ok())
            return {};
        for (const auto& event : pageEvents(std::move(page).value()))
            if (hasClipFile(event.clip))
                return event.id;
        return {};
    }

    // The scene of the first source that names one.
    static std::string firstScene() {
        // Sources that name no scene are passed over. An empty result means that none names one or
        // that the list could not be read; the tests assert against it first, because it would
        // turn "/scenes/" plus id into a different path.
        auto sources = decode<std::vector<Source>>(ok("GET", "/sources"));
        if (!sources.ok())
            return {};
        for (const auto& source : *sources)
            if (source.sceneId)
                return *source.sceneId;
        return {};
    }
};

// This is a macro because GTEST_SKIP returns from the function it stands in, which has to be the
// test body itself. `what` must be a string literal, since it is joined with its neighbours at
// compile time. The expansion is an open `if`, so an `else` must not follow it.
#define SKIP_UNLESS_SERVED(body, what)                                                                       \
    if ((body).empty())                                                                                      \
    GTEST_SKIP() << "the stand-in engine does not serve " what " yet"

TEST_F(EventEngineRecords, EventsPageOneEventAndItsTracks) {
    const std::string body = ok("GET", "/events?limit=300");
    SKIP_UNLESS_SERVED(body, "GET /events");
    auto page = readAll<EventsPage>(body, "GET /events");
    ASSERT_TRUE(page);
    const auto events = pageEvents(*page);
    ASSERT_FALSE(events.empty()) << "the demo catalog has events";
    // The limit caps the page and not the total, so the total may be larger than the number of
    // events listed but never smaller.
    EXPECT_GE(firstPageTotal(*page), static_cast<std::int64_t>(events.size()));

    for (const auto& listed : events) {
        // Each listed event is fetched again by its id. Comparing whole records catches a field
        // that one of the two answers fills and the other leaves out.
        const std::string one = ok("GET", "/events/" + listed.id);
        auto event = readAll<Event>(one, "GET /events/" + listed.id);
        ASSERT_TRUE(event);
        EXPECT_EQ(*event, listed) << "the page and the event answer agree on " << listed.id;
        auto tracks = readAll<std::vector<Track>>(ok("GET", "/events/" + listed.id + "/tracks"),
                                                  "GET /events/" + listed.id + "/tracks");
        ASSERT_TRUE(tracks);
        for (const auto& track : *tracks)
            EXPECT_FALSE(track.id.empty());
    }
}

TEST_F(EventEngineRecords, Replay) {
    const std::string id = eventWithClip();
    ASSERT_FALSE(id.empty()) << "the demo catalog has an event with a clip";
    const std::string body = ok("GET", "/events/" + id + "/replay");
    SKIP_UNLESS_SERVED(body, "GET /events/{id}/replay");
    const auto replay = readAll<ReplayMetadata>(body, "GET /events/{id}/replay");
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->eventId, id);
    // The frame count is dereferenced further down, so both the clip and its count must be present
    // before the test goes on; the same holds for the kind of the time map.
    ASSERT_TRUE(replay->clip && replay->clip->frames);
    ASSERT_TRUE(replay->measurementFrame);
    // An absent size becomes 0 and fails the comparison, so no empty optional is dereferenced.
    EXPECT_GT(replay->measurementFrame->width.value_or(0), 0);
    EXPECT_GT(replay->measurementFrame->height.value_or(0), 0);
    ASSERT_TRUE(replay->timeMap && replay->timeMap->kind);
    // Rows are demanded for this kind of map alone. For another kind the write-back comparison in
    // `readAll` is the whole check.
    if (*replay->timeMap->kind == "frame_index") {
        // One row per clip frame, each with at least its index and media time.
        ASSERT_TRUE(replay->timeMap->frames);
        // The size is converted to the signed type of the frame count, so that the two compare
        // without mixing signed and unsigned. A clip of 120 frames needs exactly 120 rows.
        EXPECT_EQ(std::int64_t(replay->timeMap->frames->size()), *replay->clip->frames);
        for (const auto& row : *replay->timeMap->frames)
            EXPECT_GE(row.size(), 2u);
    }
}

TEST_F(EventEngineRecords, ReviewsContextAndAnalysis) {
    const std::string id = eventWithClip();
    ASSERT_FALSE(id.empty());

    // The revision number in this answer goes into the path of the revert below, so the review has
    // to be posted first and its number must be present.
    auto revision = readAll<ReviewRevision>(
        ok("POST", "/events/" + id + "/reviews",
           R"({"classification": "aeronave", "note": "luzes piscando", "use_as_example": true})"),
        "POST /events/{id}/reviews");
    ASSERT_TRUE(revision && revision->revision);
    EXPECT_EQ(revision->eventId, id);
    auto history = readAll<std::vector<ReviewRevision>>(ok("GET", "/events/" + id + "/reviews"),
                                                        "GET /events/{id}/reviews");
    ASSERT_TRUE(history && !history->empty());
    auto reverted = readAll<ReviewRevision>(
        ok("POST", "/events/" + id + "/reviews/" + std::to_string(*revision->revision) + "/revert", "{}"),
        "POST /events/{id}/reviews/{revision}/revert");
    ASSERT_TRUE(reverted);
    // The answer to a revert is itself a revision, and it must not offer to be reverted again.
    EXPECT_FALSE(canRevert(*reverted));

    auto withContext =
        readAll<Event>(ok("POST", "/events/" + id + "/context", "{}"), "POST /events/{id}/context");
    ASSERT_TRUE(withContext);
    EXPECT_TRUE(withContext->context);

    // The job is requested with `use_llm` false, and accordingly the last check of this test asks
    // for the deterministic part of the result.
    auto job = readAll<AnalysisJob>(ok("POST", "/events/" + id + "/analysis", R"({"use_llm": false})"),
                                    "POST /events/{id}/analysis");
    ASSERT_TRUE(job);
    EXPECT_EQ(job->eventId, id);
    // Each poll goes through `readAll`, so the answers received while the job is still under way
    // are compared key by key too, not just the final one.
    std::optional<AnalysisJob> polled = job;
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] {
            polled = readAll<AnalysisJob>(ok("GET", "/analysis/jobs/" + job->id), "GET /analysis/jobs/{id}");
            // An answer that cannot be read also ends the wait; otherwise a broken answer would be
            // polled and reported again and again for 20 seconds. The ASSERT after the wait then
            // stops the test.
            return !polled || isTerminal(*polled);
        },
        20s));
    ASSERT_TRUE(polled);
    EXPECT_TRUE(polled->result && polled->result->deterministic);
}

TEST_F(EventEngineRecords, ScenesRegionsAndCalibrationReview) {
    const std::string sceneId = firstScene();
    ASSERT_FALSE(sceneId.empty()) << "a demo source names its scene";
    auto sources = decode<std::vector<Source>>(ok("GET", "/sources"));
    ASSERT_TRUE(sources.ok());
    // If the scenes path is not served, the skip leaves the whole test and not just this source,
    // so the steps on regions and calibration do not run either.
    for (const auto& source : *sources) {
        const std::string body = ok("GET", "/sources/" + source.id + "/scenes");
        SKIP_UNLESS_SERVED(body, "GET /sources/{id}/scenes");
        readAll<std::vector<Scene>>(body, "GET /sources/" + source.id + "/scenes");
    }

    auto scene = readAll<Scene>(ok("GET", "/scenes/" + sceneId), "GET /scenes/{id}");
    ASSERT_TRUE(scene);

    // Save the regions back with one more, as the region editor does.
    RegionsBody body;
    // The body starts with the regions the scene already has, or with an empty list if it names
    // none, and the new one goes last. The checks after the PUT depend on that order: same count,
    // and `back()` is the region drawn here.
    body.regions = scene->regions.value_or(std::vector<SceneRegion>{});
    SceneRegion drawn;
    drawn.id = newSceneRegionID();
    drawn.kind = "terrain";
    drawn.label = "Telhado";
    drawn.enabled = true;
    drawn.polygon = std::vector<std::vector<double>>{{0.0, 0.8}, {0.4, 0.8}, {0.4, 1.0}};
    body.regions.push_back(drawn);
    auto saved = readAll<Scene>(ok("PUT", "/scenes/" + sceneId + "/regions", encode(body).value()),
                                "PUT /scenes/{id}/regions");
    ASSERT_TRUE(saved && saved->regions);
    ASSERT_EQ(saved->regions->size(), body.regions.size());
    // Whole records are compared, id included, so the engine has to keep the id made here and
    // return the polygon's numbers unchanged.
    EXPECT_EQ(saved->regions->back(), drawn);

    const std::string stars = ok("GET", "/scenes/" + sceneId + "/stars");
    if (!stars.empty())
        readAll<OverlayStars>(stars, "GET /scenes/{id}/stars");

    const std::string review = ok("POST", "/scenes/" + sceneId + "/calibration-review", "{}");
    SKIP_UNLESS_SERVED(review, "POST /scenes/{id}/calibration-review");
    readAll<CalibrationReviewResult>(review, "POST /scenes/{id}/calibration-review");
}

TEST_F(EventEngineRecords, SceneMemory) {
    const std::string sceneId = firstScene();
    ASSERT_FALSE(sceneId.empty());
    const std::string path = "/scenes/" + sceneId;

    // The result is not needed, because `readAll` records its own failures.
    readAll<std::vector<Pattern>>(ok("GET", path + "/patterns"), "GET /scenes/{id}/patterns");
    auto rule = readAll<Pattern>(
        ok("POST", path + "/patterns",
           R"({"kind": "recurring_blink", "label": "Torre", "params": {"period_s": 1.5}, "origin": "human_review"})"),
        "POST /scenes/{id}/patterns");
    ASSERT_TRUE(rule);
    // `patternParam` gives a pointer that is null when the key is absent, so it is asserted before
    // the next line dereferences it. The lookup uses "period_s" as it was sent; a decoder that
    // renamed map keys the way it names record fields would fail here.
    ASSERT_NE(patternParam(*rule, "period_s"), nullptr) << "parameter keys stay as sent";
    EXPECT_EQ(patternParam(*rule, "period_s")->numberValue(), 1.5);

    // The id comes from the rule created above, so the rename works on a pattern that this test
    // owns.
    auto renamed = readAll<Pattern>(ok("PATCH", "/patterns/" + rule->id, R"({"label": "Torre de rádio"})"),
                                    "PATCH /patterns/{id}");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->label, "Torre de rádio");

    // The two raw literals join into one JSON body: the first ends with the comma after the
    // polygon, the second goes on with "level".
    auto zone = readAll<Pattern>(ok("POST", path + "/zones",
                                    R"({"label": "Poste", "polygon": [[0.1, 0.1], [0.2, 0.1], [0.2, 0.3]],)"
                                    R"( "level": "ignorar", "acts_on": "all"})"),
                                 "POST /scenes/{id}/zones");
    ASSERT_TRUE(zone);
    // The wire value "ignorar" maps to `ZoneLevel::ignore`. Three corners were sent and three must
    // come back, without the first one repeated to close the outline.
    EXPECT_EQ(zoneLevel(*zone), ZoneLevel::ignore);
    EXPECT_EQ(zoneOutline(*zone).size(), 3u);
    auto zones = readAll<std::vector<Pattern>>(ok("GET", path + "/zones"), "GET /scenes/{id}/zones");
    ASSERT_TRUE(zones);

    readAll<std::vector<SceneReviewItem>>(ok("GET", path + "/reviews"), "GET /scenes/{id}/reviews");
    readAll<SceneContext>(ok("GET", path + "/context"), "GET /scenes/{id}/context");
}

TEST_F(EventEngineRecords, SharesAndLinkedServers) {
    const std::string list = ok("GET", "/shares");
    SKIP_UNLESS_SERVED(list, "GET /shares");
    readAll<ServerShares>(list, "GET /shares");
    auto issued = readAll<ServerShare>(ok("POST", "/shares", R"({"name": "Vizinho"})"), "POST /shares");
    ASSERT_TRUE(issued);
    EXPECT_TRUE(issued->token) << "the answer that creates a key carries it";
    // The list was already read at the start of the test. It is read again now that a key has been
    // issued, so that the entry for it is compared as well.
    readAll<ServerShares>(ok("GET", "/shares"), "GET /shares");

    // Link a second engine through a read key it issued.
    StandInEngine other;
    // The second engine is a local object and lives until the test ends, so its address and key
    // stay usable while the first engine links to it.
    ASSERT_TRUE(other.start()) << other.failure().toStdString();
    // The fixture's `call` and `ok` talk to the shared engine, so this request goes to `other`
    // directly, with the full path and the administrator key of that engine.
    const auto key =
        other.request("POST", "/api/v1/shares", R"({"name": "Gateway"})", other.asAdministrator());
    ASSERT_EQ(key.status, 200) << key.body.toStdString();
    auto share = decode<ServerShare>(key.body.toStdString());
    ASSERT_TRUE(share.ok() && share->token);
    // The body is built as a JSON object and then serialized, so the address and the token are
    // escaped as needed, which pasting them into a literal would not do.
    boost::json::object link{
        {"name", "Sítio"}, {"url", other.origin().toStdString()}, {"token", *share->token}};
    // `call` is used here and not `ok`, because an unserved path should fail this test by name,
    // where `ok` would just return an empty string.
    const Answer linked = call("POST", "/peers", boost::json::serialize(link));
    ASSERT_TRUE(linked.served()) << "POST /peers";
    ASSERT_EQ(linked.status, 200) << linked.body;
    auto peer = readAll<LinkedProcessor>(linked.body, "POST /peers");
    ASSERT_TRUE(peer);
    EXPECT_FALSE(peer->processorId.empty());
    auto peers = readAll<LinkedProcessors>(ok("GET", "/peers"), "GET /peers");
    ASSERT_TRUE(peers);
    EXPECT_FALSE(peers->items.empty());
}

TEST_F(EventEngineRecords, ProcessorIdentityAndDiscovery) {
    const std::string identityBody = ok("GET", "/processor");
    SKIP_UNLESS_SERVED(identityBody, "GET /processor");
    auto identity = readAll<ProcessorIdentity>(identityBody, "GET /processor");
    ASSERT_TRUE(identity);
    EXPECT_TRUE(identity->id && !identity->id->empty());

    const std::string found = ok("POST", "/sources/discover", "{}");
    SKIP_UNLESS_SERVED(found, "POST /sources/discover");
    auto result = readAll<DiscoveryResult>(found, "POST /sources/discover");
    ASSERT_TRUE(result);
    // Both requests went to the same engine, so the discovery answer must name the id that the
    // identity answer gave.
    EXPECT_EQ(result->processorId, identity->id);
}

// Reads a long-lived answer (event stream or preview) into `received` as it arrives.
class StreamReader {
public:
    StreamReader(const QUrl& url, const QByteArray& accept) {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", accept);
        request.setRawHeader("Cache-Control", "no-cache");
        reply_.reset(manager_.get(request));
        // The signal is delivered through the event loop, so `received` grows while a test waits
        // with the loop running and not in between. The lambda holds `this`, so the reader has to
        // stay where it was constructed.
        QObject::connect(reply_.get(), &QNetworkReply::readyRead, [this] { received += reply_->readAll(); });
    }
    // A stream does not end by itself, so the request is aborted here, while the members that the
    // lambda uses still exist.
    ~StreamReader() {
        if (reply_)
            reply_->abort();
    }

    // Bytes that have arrived and are not yet parsed. The tests pass them to a parser and then
    // clear them, so no byte is parsed twice.
    QByteArray received;

private:
    // Declared before `reply_` so that it is destroyed after it. The manager is the parent of its
    // replies: if it went first, it would delete the reply and the pointer would then delete it a
    // second time.
    QNetworkAccessManager manager_;
    std::unique_ptr<QNetworkReply> reply_;
};

TEST_F(EventEngineRecords, PreviewOverlayHeader) {
    StreamReader preview(engine_->apiUrl("/preview.mjpeg?fps=10&max_width=320"), "multipart/x-mixed-replace");
    connection::PreviewPartParser parser;
    std::vector<connection::PreviewPart> parts;
    // The parser and the list live outside the lambda and carry over from one poll to the next, so
    // a part that is split between two arrivals can still be completed. The wait ends at three
    // parts or after 15 seconds.
    const bool gotParts = orvane::testing::waitUntil(
        [&] {
            for (auto& part : parser.append(preview.received))
                parts.push_back(std::move(part));
            preview.received.clear();
            return parts.size() >= 3;
        },
        15s);
    ASSERT_TRUE(gotParts) << "no preview parts arrived";

    // A part without an overlay header is allowed. The count makes sure that the loop checked at
    // least one overlay, since it would otherwise pass on a preview that carries none.
    int withOverlay = 0;
    for (const auto& part : parts) {
        const auto header = part.headers.value("x-overlay");
        if (header.isEmpty())
            continue;
        ++withOverlay;
        const std::string text = header.toStdString();
        // The header text is read twice: by `readOverlayHeader`, whose result is checked for a
        // pixel space, and by `readAll`, which compares the payload with what the record writes
        // back.
        auto overlay = readOverlayHeader(text);
        ASSERT_TRUE(overlay) << text;
        readAll<OverlayPayload>(text, "x-overlay");
        EXPECT_TRUE(hasPixelSpace(*overlay)) << text;
    }
    EXPECT_GT(withOverlay, 0) << "the preview parts carry an overlay";
}

// Each test runs against an engine of its own process, so stopping the capture here (to make the
// engine raise an alert) changes nothing for the others.
TEST_F(EventEngineRecords, EveryStreamMessageKind) {
    // The stream is opened before the actions below, so that the messages they cause arrive on it.
    StreamReader stream(engine_->apiUrl("/events/stream"), "text/event-stream");
    connection::SSEFrameBuffer frames;
    // Messages are kept undecoded under their event name. Decoding waits until the collecting is
    // over, so a bad message cannot cut short the actions that bring the other kinds.
    std::map<std::string, std::vector<QByteArray>> byName;
    auto collect = [&] {
        for (auto& message : frames.append(stream.received))
            byName[message.event.toStdString()].push_back(message.data);
        stream.received.clear();
    };
    // The comma operator makes each poll collect what has arrived before it looks at the map.
    // Waiting for the first "state" also proves that the stream is connected before any action is
    // sent.
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return collect(), byName.contains("state"); }, 30s))
        << "the stream starts with the engine state";

    // An event marked by hand brings "event" and "narrator"; protecting a clip brings "clip"; an
    // analysis brings "analysis"; stopping the capture brings "alert" (and a new "state").
    ok("POST", "/events/mark", "{}");
    const std::string id = eventWithClip();
    // Without a clip these two requests are left out. If their messages then do not come, the
    // check at the end names them.
    if (!id.empty()) {
        ok("POST", "/events/" + id + "/protect", R"({"protected": true})");
        ok("POST", "/events/" + id + "/analysis", R"({"use_llm": false})");
    }
    // The wait for tracks comes before the stop, while the capture is still running. Its result is
    // dropped, because a kind that did not arrive is reported at the end.
    orvane::testing::waitUntil([&] { return collect(), byName.contains("tracks"); }, 30s);
    ok("POST", "/capture/stop", "{}");

    const std::set<std::string> kinds{"state", "tracks", "event", "clip", "analysis", "narrator", "alert"};
    // This wait ends as soon as each expected kind has been seen. Running out of time is no
    // failure in itself: the messages that did come are still read below, and the missing kinds
    // are listed afterwards.
    orvane::testing::waitUntil(
        [&] {
            collect();
            for (const auto& kind : kinds)
                if (!byName.contains(kind))
                    return false;
            return true;
        },
        15s);

    std::vector<std::string> missing;
    // Each collected message is read, not one per kind, because a later one may carry keys that
    // the first did not have. Names outside `kinds` are looked up too, so an unknown message fails
    // the test.
    for (const auto& [name, messages] : byName) {
        const auto kind = streamMessageKind(name);
        for (const auto& data : messages) {
            const std::string body = data.toStdString();
            const std::string what = "stream message \"" + name + "\"";
            if (!kind) {
                ADD_FAILURE() << "the engine sent a message the application does not recognise: " << what;
                continue;
            }
            // The switch has no default label, so a compiler that warns about unhandled
            // enumerators points here when a new kind is added.
            switch (*kind) {
            case StreamMessageKind::state:
                readAll<EngineState>(body, what);
                break;
            case StreamMessageKind::tracks: {
                auto message = readAll<TracksMessage>(body, what);
                if (message && message->tracks) {
                    for (const auto& track : *message->tracks)
                        EXPECT_FALSE(track.id.empty());
                }
                break;
            }
            case StreamMessageKind::event: {
                auto message = readAll<EventEnvelope>(body, what);
                // An envelope that cannot be read ends the whole test here, because the next line
                // dereferences it. The state and tracks cases dereference nothing unchecked, so
                // they record the failure and go on.
                ASSERT_TRUE(message);
                EXPECT_TRUE(message->event) << body;
                break;
            }
            case StreamMessageKind::clip: {
                auto message = readAll<ClipEnvelope>(body, what);
                ASSERT_TRUE(message);
                EXPECT_TRUE(message->eventId) << body;
                break;
            }
            case StreamMessageKind::analysis: {
                auto job = readAll<AnalysisJob>(body, what);
                ASSERT_TRUE(job);
                EXPECT_TRUE(job->eventId) << body;
                break;
            }
            case StreamMessageKind::narrator: {
                auto message = readAll<NarratorMessage>(body, what);
                ASSERT_TRUE(message);
                EXPECT_TRUE(message->text) << body;
                break;
            }
            case StreamMessageKind::alert: {
                auto message = readAll<AlertMessage>(body, what);
                ASSERT_TRUE(message);
                EXPECT_TRUE(message->message) << body;
                break;
            }
            }
        }
    }
    // Gathers the absent kinds first, so that one failure names them all.
    for (const auto& kind : kinds)
        if (!byName.contains(kind))
            missing.push_back(kind);
    EXPECT_TRUE(missing.empty()) << "no message of " << ::testing::PrintToString(missing) << " arrived";
}

} // namespace
} // namespace orvane::records

// Test programs compile several files as one unit: the macro ends with its file.
#undef SKIP_UNLESS_SERVED
