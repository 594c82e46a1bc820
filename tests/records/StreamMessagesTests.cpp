// The data records of the event stream, and how a message name is recognised.

#include "RecordFixtures.h"
#include "records/Equality.h"
#include "records/StreamMessages.h"

#include <gtest/gtest.h>

using namespace orvane::records;
using orvane::records::testing::expectFailure;
using orvane::records::testing::expectRoundTrip;

// Recognition compares the whole name byte for byte. The last four cases hold that rule: no case
// folding ("Event"), no trimming ("event "), no catch-all for another word, and nullopt rather
// than a default kind for the empty name.
TEST(StreamMessages, NamesAreRecognisedExactly) {
    const std::pair<const char*, std::optional<StreamMessageKind>> cases[] = {
        {"state", StreamMessageKind::state},
        {"tracks", StreamMessageKind::tracks},
        {"event", StreamMessageKind::event},
        {"clip", StreamMessageKind::clip},
        {"analysis", StreamMessageKind::analysis},
        {"narrator", StreamMessageKind::narrator},
        {"alert", StreamMessageKind::alert},
        {"Event", std::nullopt},
        {"event ", std::nullopt},
        {"message", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(streamMessageKind(name), kind) << name;
}

// Each text uses snake_case keys, while the fields and error paths use camelCase, so `frame_seq`
// must land in `frameSeq`. The helper hands back the decoded record, and the checks after it show
// that a value reached the field meant for it, which a round trip alone could not tell.
TEST(StreamMessages, EveryKeyOfEachMessageNamesItsField) {
    const auto event = expectRoundTrip<EventEnvelope>(R"({"action": "updated", "event": {"id": "evt_1"}})");
    EXPECT_EQ(event.event->id, "evt_1");

    const auto clip = expectRoundTrip<ClipEnvelope>(
        R"({"event_id": "evt_1", "clip": {"state": "saved", "protected": false, "bytes": 2048}})");
    EXPECT_EQ(clip.eventId, "evt_1");
    // `protected` is a C++ keyword, so the field carries a trailing underscore while the key in
    // the text stays plain.
    EXPECT_EQ(clip.clip->protected_, false);

    const auto tracks = expectRoundTrip<TracksMessage>(R"({
        "frame_seq": 1204, "time": {"media_pts_s": 40.5},
        "tracks": [{"id": "trk_1", "state": "tentative"}],
        "regions": [{"kind": "sky", "polygon": [[0.5, 0.25], [0.75, 0.25], [0.75, 0.5]]}],
        "regions_version": 4,
        "stars": {"status": "ok", "message": "", "at_utc": "2024-05-01T22:10:00Z", "approximate": true,
                  "items": [{"hip": 32349, "name": "Sirius", "mag": -1.46, "x": 100.5, "y": 50.5}]}})");
    EXPECT_EQ(tracks.frameSeq, 1204);
    EXPECT_EQ(tracks.regionsVersion, 4);
    EXPECT_EQ(tracks.stars->items->at(0).hip, 32349);

    const auto narrator = expectRoundTrip<NarratorMessage>(
        R"({"text": "Nova luz ao norte.", "at": "2024-05-01T22:10:00Z", "event_id": "evt_1"})");
    EXPECT_EQ(narrator.eventId, "evt_1");

    const auto alert = expectRoundTrip<AlertMessage>(
        R"({"level": "warning", "code": "disk_low", "message": "Disco quase cheio."})");
    EXPECT_EQ(alert.code, "disk_low");
}

// An absent part is not a failure: the envelope reads and its optional stays empty, so code using
// a message must test a part before following it.
TEST(StreamMessages, EmptyMessagesReadAndMissingPartsStayAbsent) {
    const auto clip = decode<ClipEnvelope>(R"({"event_id": "evt_1"})");
    ASSERT_TRUE(clip.ok());
    EXPECT_FALSE(clip->clip);

    auto tracks = decode<TracksMessage>("{}");
    ASSERT_TRUE(tracks.ok());
    EXPECT_FALSE(tracks->stars);
    // `tracks` is not const because its record is moved out here, so the check on `stars` has to
    // come before this line. With no `tracks` key, `liveTracks` gives an empty list.
    EXPECT_TRUE(liveTracks(std::move(tracks).value()).empty());

    EXPECT_TRUE(decode<EventEnvelope>("{}").ok());
    EXPECT_TRUE(decode<NarratorMessage>("{}").ok());
    EXPECT_TRUE(decode<AlertMessage>("{}").ok());
}

// The expected path is built from field names, with list positions counted from 0. A missing key
// is reported at the record that lacks it: the second track has no id, so the path is `tracks[1]`,
// not `tracks[1].id`.
TEST(StreamMessages, ABadPartFailsTheWholeMessage) {
    using Kind = DecodeError::Kind;
    expectFailure<TracksMessage>(R"({"tracks": [{"id": "a"}, {"state": "confirmed"}]})", Kind::missingKey,
                                 "tracks[1]");
    expectFailure<TracksMessage>(R"({"frame_seq": "12"})", Kind::wrongType, "frameSeq");
    expectFailure<EventEnvelope>(R"({"action": "created", "event": {"label": "x"}})", Kind::missingKey,
                                 "event");
    expectFailure<ClipEnvelope>(R"({"event_id": "e", "clip": {"fps": "30"}})", Kind::wrongType, "clip.fps");
    expectFailure<AlertMessage>(R"({"level": 2})", Kind::wrongType, "level");
    // A failure at the root has no field to name, so its path is empty.
    expectFailure<NarratorMessage>(R"(["texto"])", Kind::wrongType, "");
    EXPECT_FALSE(decode<NarratorMessage>("Nova luz").ok());
}

// The id is the code, a bar and the message, with an absent part written as nothing. The bar stays
// even when both are absent, which gives "|".
TEST(StreamMessages, AlertIdentityLeavesTheLevelOut) {
    struct Case {
        std::optional<std::string> code, message;
        const char* id;
    };
    const Case cases[] = {
        {"disk_low", "Disco quase cheio.", "disk_low|Disco quase cheio."},
        {"disk_low", std::nullopt, "disk_low|"},
        {std::nullopt, "Câmera parada.", "|Câmera parada."},
        {std::nullopt, std::nullopt, "|"},
    };
    for (const auto& c : cases) {
        AlertMessage alert;
        alert.code = c.code;
        alert.message = c.message;
        EXPECT_EQ(alertID(alert), c.id);
    }

    AlertMessage warning{.level = "warning", .code = "disk_low", .message = "Disco quase cheio."};
    AlertMessage error = warning;
    error.level = "error";
    // The two alerts differ in level alone: they share an id yet are unequal, so the id cannot
    // stand in for equality.
    EXPECT_EQ(alertID(warning), alertID(error));
    EXPECT_NE(warning, error);
    EXPECT_EQ(warning, AlertMessage(warning));
    EXPECT_EQ(std::hash<AlertMessage>{}(warning), std::hash<AlertMessage>{}(AlertMessage(warning)));

    static_assert(ComparableRecord<AlertMessage>);
    // Comparison is granted per record type, and these four are kept out at compile time. Giving
    // one of them equality breaks the build here until this line is changed too.
    static_assert(!ComparableRecord<EventEnvelope> && !ComparableRecord<ClipEnvelope> &&
                  !ComparableRecord<TracksMessage> && !ComparableRecord<NarratorMessage>);
}
