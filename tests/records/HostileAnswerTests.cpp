// Answers built to make the reader allocate far more than they carry: a list is never sized to
// the length the document announces, and what one answer may hold is capped.

#include "records/Coding.h"
#include "records/EventContext.h"
#include "records/EventsPage.h"
#include "records/JSONValue.h"
#include "records/RawObject.h"
#include "records/StreamMessages.h"
#include "support/PeakMemory.h"

#include <gtest/gtest.h>
#include <string>

using namespace orvane::records;
using orvane::testing::mebibytes;
using Kind = DecodeError::Kind;

namespace {

// `{"<key>":[<element>,<element>,...]}` of about `bytes` bytes.
std::string repeated(std::string_view key, std::string_view element, std::size_t bytes) {
    std::string text = "{\"" + std::string(key) + "\":[";
    text.reserve(bytes + element.size() + 8);
    while (text.size() < bytes) {
        text += element;
        text += ',';
    }
    text.back() = ']';
    text += '}';
    return text;
}

struct BombCase {
    const char* name;
    std::string text;
    Kind kind;
    const char* pathPrefix;
};

template <class T>
void expectBoundedFailure(const BombCase& c) {
    ASSERT_TRUE(orvane::testing::resetPeakResident());
    const std::int64_t before = orvane::testing::peakResidentBytes();
    DecodeResult<T> result = [&] {
        try {
            return decode<T>(c.text);
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << c.name << ": the reading ran out of memory";
            throw;
        }
    }();
    const std::int64_t grown = orvane::testing::peakResidentBytes() - before;
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().kind, c.kind) << c.name << ": " << result.error().what();
    EXPECT_EQ(result.error().path.rfind(c.pathPrefix, 0), 0u) << c.name << ": " << result.error().path;
    // The parsed document takes up to about twelve times its text (a 16-byte value per element,
    // twice while the parser moves them into their array); the records add at most their cap.
    const auto bound =
        static_cast<std::int64_t>(12 * c.text.size() + 2 * ReadContext::maxHeldBytes) + mebibytes(16);
    if (orvane::testing::residentSizeIsMeaningful) {
        EXPECT_LT(grown, bound) << c.name << ": " << (grown >> 20) << " MiB";
    }
}

} // namespace

TEST(HostileAnswers, ListBombsFailAsDecodeErrorsWithinABoundedAllocation) {
    // Today's engine event is kilobytes in memory: sizing the list to the array's length first
    // would take gigabytes before the first element fails.
    expectBoundedFailure<EventsPage>(
        {"1 MB of zeros", repeated("items", "0", 1'000'000), Kind::wrongType, "items[0]"});
    expectBoundedFailure<EventsPage>(
        {"16 MB of zeros", repeated("items", "0", 16'000'000), Kind::wrongType, "items[0]"});
    // Valid elements: the cap on what one answer holds ends the reading.
    expectBoundedFailure<EventsPage>(
        {"4 MB of minimal events", repeated("items", R"({"id":""})", 4'000'000), Kind::corrupted, "items["});
    expectBoundedFailure<TracksMessage>({"4 MB of minimal tracks",
                                         repeated("tracks", R"({"id":"t"})", 4'000'000), Kind::corrupted,
                                         "tracks["});
    expectBoundedFailure<JSONValue>(
        {"4 MB of empty free-form objects", repeated("x", "{}", 4'000'000), Kind::corrupted, "x"});
}

TEST(HostileAnswers, TheCapCountsEveryListMapAndFreeFormElement) {
    // A limit passed while reading names the element at which it was passed.
    const DecodeResult<boost::json::value> json =
        parseDocument(R"({"items":[{"id":"a"},{"id":"b"},{"id":"c"}],"total":3})");
    ASSERT_TRUE(json.ok());
    const std::size_t three = 3 * sizeof(Event);
    ASSERT_TRUE(decodeValue<EventsPage>(*json, three).ok());
    const DecodeResult<EventsPage> over = decodeValue<EventsPage>(*json, three - 1);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().kind, Kind::corrupted);
    EXPECT_EQ(over.error().path, "items[2]");
    EXPECT_FALSE(over.error().detail.empty());

    const DecodeResult<boost::json::value> members = parseDocument(R"({"a":{"b":[1,2,3]}})");
    ASSERT_TRUE(members.ok());
    EXPECT_TRUE(decodeValue<JSONValue>(*members, 10'000).ok());
    EXPECT_FALSE(decodeValue<JSONValue>(*members, 100).ok());

    // An untyped object never fails on its content, but what it holds counts towards the answer.
    const std::string raw = repeated("items", "{}", 2'000'000);
    const DecodeResult<RawObject> object = decode<RawObject>(raw);
    ASSERT_TRUE(object.ok());
    EXPECT_TRUE(object->raw.empty());
}

// An events page of `count` events as the engine sends them, each about half a kilobyte of text
// and a few kilobytes in memory.
std::string realPage(std::size_t count) {
    const std::string event =
        R"({"id":"evt_000001","label":"Evento","source_id":"src_cam_norte","state":"closed",)"
        R"("start":{"media_pts_s":1200.5,"capture_utc":"2024-05-01T21:12:07.412Z"},)"
        R"("duration_s":6.25,"track_ids":["trk_1","trk_2"],"hypotheses":[{"kind":"aeronave",)"
        R"("strength":"moderada","reasons":["piscar regular","trajetoria retilinea"]}],)"
        R"("keyframes":[{"name":"first","media_pts_s":1200.5},{"name":"peak","media_pts_s":1203.1}],)"
        R"("context":{"status":"ok","matches":[{"kind":"flight","distance_km":12.4}]}})";
    std::string page = R"({"items":[)";
    page.reserve(count * (event.size() + 1) + 32);
    for (std::size_t i = 0; i < count; ++i) {
        page += event;
        page += ',';
    }
    page.back() = ']';
    page += R"(,"total":)" + std::to_string(count) + "}";
    return page;
}

// An event with every part an engine fills in: its times, tracks, features, hypotheses, pattern
// matches, clip, keyframes, context, review, analysis and qualification, about 3 KB of text.
std::string fullEvent(std::size_t n) {
    const std::string time =
        R"({"media_pts_s":1200.5,"capture_utc":"2024-05-01T21:12:07.412Z","time_origin":"capture"})";
    return R"({"id":"evt_)" + std::to_string(n) +
           R"(","label":"Luz em movimento lento","source_id":"src_cam_norte","scene_id":"scn_quintal_1",)"
           R"("calibration_version":3,"state":"closed","manual":false,"start":)" +
           time + R"(,"end":)" + time +
           R"(,"duration_s":6.25,"track_ids":["trk_00001","trk_00002","trk_00003"],)"
           R"("primary_track_id":"trk_00001","features":{"duration_s":6.2,"path_length_px":812.4,)"
           R"("mean_speed_px_s":131.0,"speed_cv":0.08,"linearity_r2":0.998,"heading_deg":74.2,)"
           R"("heading_change_deg":1.5,"blink_ratio":0.0,"peak_brightness":212.0,"brightness_cv":0.11,)"
           R"("mean_elongation":1.2,"streak_frames":0,"color_hint":"branco","polarity":"claro",)"
           R"("dark_fraction":0.0,"mean_local_background":22.5,"mean_sky_ratio":0.91,"apparent_size_px":4.5,)"
           R"("shape_observations":150,"shape_resolved":12,"shape_label":"ponto","appearance_label":"ponto claro"},)"
           R"("hypotheses":[{"kind":"satelite","strength":"forte","reasons":["trajetoria retilinea",)"
           R"("brilho constante","velocidade uniforme"]},{"kind":"aeronave","strength":"fraca",)"
           R"("reasons":["sem piscar regular"]}],"limitations":["sem_calibracao_de_tempo"],)"
           R"("pattern_matches":[{"pattern_id":"pat_1","name":"Passagem da estacao","score":0.82}],)"
           R"("clip":{"state":"saved","fidelity":"original_cut","path":"clips/evt.mp4","pre_roll_s":3.0,)"
           R"("post_roll_s":3.0,"clip_start_pts_s":1197.5,"clip_end_pts_s":1209.75,"bytes":5242880,)"
           R"("protected":false,"time_faithful":"original","fps":25.0,"frames_sidecar":"clips/evt.frames.json"},)"
           R"("keyframes":[{"name":"first","media_pts_s":1200.5},{"name":"peak","media_pts_s":1203.1},)"
           R"({"name":"last","media_pts_s":1206.7}],"context":{"status":"ok","matches":[{"kind":"satellite",)"
           R"("name":"ISS ZARYA","distance_deg":0.4},{"kind":"flight","distance_km":12.4}]},)"
           R"("review":{"revision":2,"event_id":"evt_1","classification":"satellite","note":"Passagem vista a olho nu",)"
           R"("use_as_example":true,"created_at":"2024-05-02T08:00:00Z","author":"operador"},)"
           R"("analysis":{"job_id":"job_1","state":"done"},"transient":false,"qualification":{"kind":"moving",)"
           R"("reasons":["deslocamento continuo"],"masked_candidates":0,"regions_context":[{"id":"reg_1",)"
           R"("kind":"include","label":"Ceu"}]},"regions_version":4,"created_at":"2024-05-01T21:12:14Z",)"
           R"("updated_at":"2024-05-02T08:00:00Z"})";
}

// A "tracks" message as the engine sends it, with `count` live tracks and their trails.
std::string tracksMessage(std::size_t count) {
    std::string text = R"({"frame_seq":123456,"tracks":[)";
    for (std::size_t n = 0; n < count; ++n) {
        text += R"({"id":"trk_)" + std::to_string(n) +
                R"(","label":"Luz em movimento","state":"confirmed","last_time":{"media_pts_s":1203.12,)"
                R"("capture_utc":"2024-05-01T21:12:10.112Z","time_origin":"capture"},"n_observations":75,)"
                R"("n_missed":0,"first_time":{"media_pts_s":1200.5},"trail":[)";
        for (int p = 0; p < 12; ++p) {
            text += "[" + std::to_string(400 + p) + ".5," + std::to_string(300 - p) + ".2],";
        }
        text.back() = ']';
        text += "},";
    }
    text.back() = ']';
    text += R"(,"stars":{"status":"ok","items":[{"name":"Vega","x":10,"y":20}]}})";
    return text;
}

TEST(HostileAnswers, TheLongestListsAnEngineSendsRead) {
    std::string minimal = R"({"items":[)";
    for (int n = 0; n < 9000; ++n) {
        minimal += R"({"id":")" + std::to_string(n % 10) + R"("},)";
    }
    minimal.back() = ']';
    minimal += R"(,"total":9000})";
    ASSERT_LT(minimal.size(), 100'000u);
    const DecodeResult<EventsPage> minimalPage = decode<EventsPage>(minimal);
    ASSERT_TRUE(minimalPage.ok()) << minimalPage.error().what();
    EXPECT_EQ(minimalPage->items->size(), 9000u);

    std::string full = R"({"items":[)";
    for (std::size_t n = 0; n < 500; ++n) {
        full += fullEvent(n) + ",";
    }
    full.back() = ']';
    full += R"(,"total":500})";
    const DecodeResult<EventsPage> fullPage = decode<EventsPage>(full);
    ASSERT_TRUE(fullPage.ok()) << fullPage.error().what();
    ASSERT_EQ(fullPage->items->size(), 500u);
    EXPECT_EQ(fullPage->items->back().hypotheses->size(), 2u);

    const std::string tracks = tracksMessage(10'000);
    std::size_t held = 0;
    const DecodeResult<TracksMessage> message = decode<TracksMessage>(tracks, &held);
    ASSERT_TRUE(message.ok()) << message.error().what();
    ASSERT_EQ(message->tracks->size(), 10'000u);
    EXPECT_EQ(message->tracks->back().trail->size(), 12u);
    EXPECT_LE(held, ReadContext::maxHeldBytes);
}

TEST(HostileAnswers, ARealSizedPageReadsWithinTheCap) {
    const DecodeResult<EventsPage> result = decode<EventsPage>(realPage(2000));
    ASSERT_TRUE(result.ok()) << result.error().what();
    EXPECT_EQ(result->items->size(), 2000u);
}

TEST(HostileAnswers, AValidPageNearTheAnswerCapHoldsNoMoreThanTheReadingsCap) {
    // About 99 MB of valid events would take well over a gigabyte as records: the reading gives up
    // once it holds its cap, which does not grow with the text, and what it built is all it had in
    // memory (its records, their texts, and a list's brief second copy all count).
    const std::string page = realPage(208'000);
    ASSERT_GT(page.size(), 98'000'000u);
    ASSERT_TRUE(orvane::testing::resetPeakResident());
    const std::int64_t before = orvane::testing::peakResidentBytes();
    const DecodeResult<EventsPage> result = decode<EventsPage>(page);
    const std::int64_t grown = orvane::testing::peakResidentBytes() - before;
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, Kind::corrupted) << result.error().what();
    EXPECT_EQ(result.error().path.rfind("items[", 0), 0u) << result.error().path;
    if (orvane::testing::residentSizeIsMeaningful) {
        const auto bound = static_cast<std::int64_t>(ReadContext::maxHeldBytes + page.size()) + mebibytes(16);
        EXPECT_LT(grown, bound) << (grown >> 20) << " MiB for " << (page.size() >> 20) << " MiB of text";
    }
}

TEST(HostileAnswers, AKeyGivenAgainCountsOnce) {
    // Each copy alone fits in what the answer may hold; all of them together would not. The later
    // copy replaces the earlier one, in a record's field as in a map.
    std::string items = R"([)";
    for (int i = 0; i < 8000; ++i) {
        items += R"({"id":""},)";
    }
    items.back() = ']';
    std::string page = "{";
    for (int copy = 0; copy < 4; ++copy) {
        page += R"("items":)" + items + ",";
    }
    page += R"("total":8000})";
    ASSERT_GT(4 * 8000 * sizeof(Event), ReadContext::maxHeldBytes);
    const DecodeResult<EventsPage> events = decode<EventsPage>(page);
    ASSERT_TRUE(events.ok()) << events.error().what();
    EXPECT_EQ(events->items->size(), 8000u);

    std::string details = R"({"details":{)";
    for (int i = 0; i < 400'000; ++i) {
        details += R"("k":1,)";
    }
    details.back() = '}';
    details += '}';
    const DecodeResult<EventContext> context = decode<EventContext>(details);
    ASSERT_TRUE(context.ok()) << context.error().what();
    ASSERT_TRUE(context->details.has_value());
    EXPECT_EQ(context->details->size(), 1u);
}
