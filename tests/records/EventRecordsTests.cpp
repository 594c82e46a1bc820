// Reading and writing events, their parts and the events page.

#include "RecordFixtures.h"
#include "records/Equality.h"
#include "records/EventsPage.h"

#include <gtest/gtest.h>

using namespace orvane::records;
using orvane::records::testing::expectFailure;
using orvane::records::testing::expectRoundTrip;
using orvane::records::testing::withID;

namespace {

// An event with every key of every part, as the engine sends it.
constexpr std::string_view fullEvent = R"({
  "id": "evt_20240501_001", "label": "Luz ao norte", "source_id": "src_1", "scene_id": "scn_1",
  "calibration_version": 3, "state": "closed", "manual": false,
  "start": {"media_pts_s": 12.5, "capture_utc": "2024-05-01T22:10:00.500Z",
            "capture_utc_uncertainty_s": 0.25, "time_origin": "wallclock_live",
            "receipt_utc": "2024-05-01T22:10:00.700Z", "time_calibration_version": 2},
  "end": {"media_pts_s": 16.25},
  "duration_s": 3.75, "track_ids": ["trk_1", "trk_2"], "primary_track_id": "trk_1",
  "features": {"duration_s": 3.5, "path_length_px": 310.5, "mean_speed_px_s": 88.5, "speed_cv": 0.125,
               "linearity_r2": 0.98, "heading_deg": 45.5, "heading_change_deg": 2.5, "blink_ratio": 0.5,
               "blink_period_s": 1.25, "peak_brightness": 212.5, "brightness_cv": 0.25,
               "mean_elongation": 1.5, "streak_frames": 4, "color_hint": "branco",
               "image_speed_note": "rápido", "polarity": "claro", "dark_fraction": 0.125,
               "mean_local_background": 30.5, "mean_sky_ratio": 0.75, "apparent_size_px": 3.5,
               "mean_edge_sharpness": 12.5, "morphology_note": "compacto", "shape_observations": 40,
               "shape_resolved": 30, "shape_blurred": 10, "shape_resolved_fraction": 0.75,
               "shape_blurred_fraction": 0.25, "shape_aspect_ratio": 1.25, "shape_variation": 0.5,
               "shape_fill_variation": 0.125, "shape_max_gap_s": 0.5, "shape_label": "ponto",
               "appearance_label": "ponto claro"},
  "hypotheses": [{"kind": "aeronave_provavel", "strength": "moderada", "reasons": ["piscante", "linear"],
                  "not_excluded": ["satelite_possivel"], "source": "rules"}],
  "limitations": ["weak_signal", "receipt_time_only"],
  "pattern_matches": [{"pattern_id": "pat_1", "label": "Poste"}],
  "clip": {"state": "saved", "fidelity": "original_cut", "path": "clips/evt.mp4", "pre_roll_s": 2.5,
           "post_roll_s": 3.5, "clip_start_pts_s": 10.5, "clip_end_pts_s": 19.75, "bytes": 1048576,
           "protected": true, "message": "ok", "time_faithful": "original", "fps": 29.97,
           "frames_sidecar": "evt.frames.json"},
  "keyframes": [{"name": "before", "media_pts_s": 11.5}, {"name": "edge", "media_pts_s": 13.5}],
  "context": {"status": "matches", "checked_at": "2024-05-01T22:11:00Z",
              "matches": [{"summary": "ISS", "confidence": "alta"}, "texto", 2.5, null],
              "message": "consultado", "details": {"approximate": true, "reason_code": "x", "nested_key": {"a_b": 1.5}}},
  "review": {"revision": 2, "event_id": "evt_20240501_001", "event_label": "Luz ao norte",
             "classification": "aeronave", "note": "avião", "use_as_example": true,
             "created_at": "2024-05-02T08:00:00Z", "reverted": false, "author": "operador"},
  "analysis": {"job_id": "job_1", "state": "done"},
  "transient": false,
  "qualification": {"kind": "moving", "reasons": ["movimento"], "masked_candidates": 2,
                    "regions_context": [{"id": "reg_abcd1234", "kind": "sky", "label": "Céu"}]},
  "regions_version": 5, "created_at": "2024-05-01T22:10:01Z", "updated_at": "2024-05-01T22:12:00Z"
})";

} // namespace

// The spot checks pick keys whose field names are easy to get wrong, such as linearity_r2 for
// linearityR2, and values that sit inside lists or nested parts.
TEST(EventRecords, EveryKeyOfAFullEventNamesItsField) {
    // The helper hands back the decoded record, so the checks below look at the same event that
    // went through the round trip.
    const auto event = expectRoundTrip<Event>(fullEvent);
    EXPECT_EQ(event.id, "evt_20240501_001");
    EXPECT_EQ(event.start->captureUtcUncertaintyS, 0.25);
    EXPECT_EQ(event.start->timeCalibrationVersion, 2);
    EXPECT_EQ(event.features->linearityR2, 0.98);
    EXPECT_EQ(event.features->streakFrames, 4);
    // protected is a C++ keyword, so the field carries a trailing underscore while the JSON key
    // stays plain.
    EXPECT_EQ(event.clip->protected_, true);
    EXPECT_EQ(event.hypotheses->at(0).notExcluded, std::vector<std::string>{"satelite_possivel"});
    EXPECT_EQ(event.qualification->regionsContext->at(0).id, "reg_abcd1234");
    // Keys inside free-form details stay as sent, at any depth.
    ASSERT_TRUE(event.context->details);
    EXPECT_TRUE(event.context->details->contains("reason_code"));
    // find gives a pointer that is null when the key is missing, so this shows that a_b was not
    // turned into aB one level further down.
    EXPECT_NE(event.context->details->at("nested_key").find("a_b"), nullptr);
    // The list mixes an object, a string, a number and a null. The null is kept as an element, so
    // the size is 4 and index 3 is valid; a null inside keyframes, by contrast, fails the event.
    EXPECT_EQ(event.context->matches->size(), 4u);
    EXPECT_TRUE(event.context->matches->at(3).isNull());
}

TEST(EventRecords, AnEventWithOnlyAnIdIsValid) {
    const auto event = expectRoundTrip<Event>(R"({"id": "evt_1"})");
    EXPECT_EQ(event, withID<Event>("evt_1"));

    // For an optional key, null reads the same as no key at all, so the result equals an event
    // built from the id alone. Only id refuses null, as the error table below shows.
    auto withNulls = decode<Event>(R"({"id": "evt_1", "label": null, "clip": null, "keyframes": null})");
    ASSERT_TRUE(withNulls.ok());
    EXPECT_EQ(*withNulls, withID<Event>("evt_1"));
    // Empty optionals are left out when writing, not written as null. Text with explicit nulls
    // therefore does not come back as it was sent.
    EXPECT_EQ(*encode(*withNulls), R"({"id":"evt_1"})");
}

// Unlike Event, which needs its id, these parts have no required key. Making one of their fields
// mandatory would break this test and every event that omits the key.
TEST(EventRecords, EveryPartReadsFromAnEmptyObject) {
    expectRoundTrip<TimeRef>("{}");
    expectRoundTrip<TrackFeatures>("{}");
    expectRoundTrip<Hypothesis>("{}");
    expectRoundTrip<PatternMatch>("{}");
    expectRoundTrip<Qualification>("{}");
    expectRoundTrip<RegionContext>("{}");
    expectRoundTrip<ClipInfo>("{}");
    expectRoundTrip<Keyframe>("{}");
    expectRoundTrip<EventContext>("{}");
    expectRoundTrip<ReviewRevision>("{}");
    expectRoundTrip<AnalysisRef>("{}");
}

// A bad value in an optional field is not dropped or read as absent: the decode fails, however
// deep the value sits, and the error tells the kind of problem and where it is.
TEST(EventRecords, AWrongTypeAnywhereFailsTheWholeEvent) {
    using Kind = DecodeError::Kind;
    struct Case {
        const char* text;
        Kind kind;
        // The path is spelled with field names, not JSON keys: media_pts_s inside start is
        // reported as start.mediaPtsS. List positions are added in brackets and count from 0.
        const char* path;
    };
    // A missing id and a null id differ. The first is missingKey with an empty path, since the
    // path leads to the object that lacks the key; the second is nullValue at "id". A root of the
    // wrong type also has an empty path. In the keyframes row the second element is null, hence
    // keyframes[1].
    const Case cases[] = {
        {R"({"label": "x"})", Kind::missingKey, ""},
        {R"({"id": null})", Kind::nullValue, "id"},
        {R"({"id": 7})", Kind::wrongType, "id"},
        {R"({"id": "e", "duration_s": "3"})", Kind::wrongType, "durationS"},
        {R"({"id": "e", "start": {"media_pts_s": "12.5"}})", Kind::wrongType, "start.mediaPtsS"},
        {R"({"id": "e", "hypotheses": [{"kind": 4}]})", Kind::wrongType, "hypotheses[0].kind"},
        {R"({"id": "e", "hypotheses": [{"reasons": {"a": 1}}]})", Kind::wrongType, "hypotheses[0].reasons"},
        {R"({"id": "e", "features": {"streak_frames": 2.5}})", Kind::wrongType, "features.streakFrames"},
        {R"({"id": "e", "qualification": {"masked_candidates": 1.5}})", Kind::wrongType,
         "qualification.maskedCandidates"},
        {R"({"id": "e", "start": {"time_calibration_version": 1.5}})", Kind::wrongType,
         "start.timeCalibrationVersion"},
        {R"({"id": "e", "clip": {"bytes": "10"}})", Kind::wrongType, "clip.bytes"},
        {R"({"id": "e", "clip": {"state": 1}})", Kind::wrongType, "clip.state"},
        {R"({"id": "e", "clip": {"protected": 1}})", Kind::wrongType, "clip.protected"},
        {R"({"id": "e", "context": {"details": []}})", Kind::wrongType, "context.details"},
        {R"({"id": "e", "keyframes": [{"name": "edge"}, null]})", Kind::nullValue, "keyframes[1]"},
        {R"({"id": "e", "limitations": "weak_signal"})", Kind::wrongType, "limitations"},
        {R"({"id": "e", "transient": "true"})", Kind::wrongType, "transient"},
        {R"(["e"])", Kind::wrongType, ""},
    };
    for (const auto& c : cases)
        expectFailure<Event>(c.text, c.kind, c.path);
}

// What counts for an integer field is the value, not how it is spelled: a number with a fraction
// is refused, one without is taken.
TEST(EventRecords, IntegersReadAsNumbersButNotTheOtherWayRound) {
    auto event = decode<Event>(R"({"id": "e", "duration_s": 3, "keyframes": [{"media_pts_s": 2}]})");
    ASSERT_TRUE(event.ok());
    EXPECT_EQ(event->durationS, 3.0);
    EXPECT_EQ(event->keyframes->at(0).mediaPtsS, 2.0);
    // 3.0 has no fraction, so it reads as the integer 3, whereas 1.5 for time_calibration_version
    // and 2.5 for streak_frames fail in the table above.
    auto whole = decode<Event>(R"({"id": "e", "calibration_version": 3.0})");
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole->calibrationVersion, 3);
}

TEST(EventRecords, EventsCompareAndHashOverEveryNestedField) {
    const auto a = decode<Event>(fullEvent).value();
    // Each altered copy starts from a and changes one field, so every inequality below rests on
    // that field alone.
    auto b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Event>{}(a), std::hash<Event>{}(b));

    b.keyframes->at(1).mediaPtsS = 13.75;
    EXPECT_NE(a, b);
    // Unequal values may in general share a hash. This check holds for these two events, and a
    // changed hash function could collide here without being wrong.
    EXPECT_NE(std::hash<Event>{}(a), std::hash<Event>{}(b));

    auto c = a;
    // The change is inside the free-form map, so equality has to compare the JSON values there
    // too. The map's at throws for an unknown key, so fullEvent must keep "approximate" in its
    // details.
    c.context->details->at("approximate") = JSONValue(false);
    EXPECT_NE(a, c);
    auto d = a;
    // True and absent are different states: an empty optional equals no value, so clearing the
    // flag makes the events differ.
    d.clip->protected_ = std::nullopt;
    EXPECT_NE(a, d);
}

TEST(EventRecords, EventsPage) {
    auto empty = decode<EventsPage>("{}");
    ASSERT_TRUE(empty.ok());
    EXPECT_FALSE(empty->items);
    EXPECT_FALSE(empty->total);
    // With neither a total nor items there is nothing to count, and the result is 0, not an empty
    // optional.
    EXPECT_EQ(firstPageTotal(*empty), 0);

    auto page = decode<EventsPage>(R"({"items": [{"id": "b"}, {"id": "a"}], "total": 40})");
    ASSERT_TRUE(page.ok());
    // The sent total wins over the number of items: 40, though this page holds only two events.
    EXPECT_EQ(firstPageTotal(*page), 40);
    // The page is moved out here, so its total has to be read before this line and page must not
    // be used after it.
    const auto events = pageEvents(std::move(page).value());
    ASSERT_EQ(events.size(), 2u);
    // The events keep the order in which they were sent, b before a; they are not sorted by id.
    EXPECT_EQ(events[0].id, "b");

    // One bad event fails its whole page.
    auto read = decode<EventsPage>(R"({"items": [{"id": "a"}, {"label": "x"}], "total": 2})");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, DecodeError::Kind::missingKey);
    // For a missing key, field names the key and path leads to the object that should hold it,
    // here the second item, counted from 0.
    EXPECT_EQ(read.error().field, "id");
    EXPECT_EQ(read.error().path, "items[1]");
    expectFailure<EventsPage>(R"({"items": [], "total": "2"})", DecodeError::Kind::wrongType, "total");

    // This is checked at compile time, so giving EventsPage all that ComparableRecord asks for
    // stops the build here.
    static_assert(!ComparableRecord<EventsPage>, "a page is only taken apart, never compared");
}
