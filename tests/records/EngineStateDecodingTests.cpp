/*
 * Tests that the whole engine state survives the way from JSON into records and back. One literal
 * with all its sections is decoded, spot-checked, encoded, compared with the literal and decoded a
 * second time. Shorter bodies then cover the edges: empty sections against nulls, the place named
 * by a decoding error, and equality and hash of states that differ in one value or just in the
 * order of their keys.
 */
#include "SameJSON.h"
#include "records/Coding.h"
#include "records/EngineState.h"
#include "records/Equality.h"

#include <gtest/gtest.h>

namespace orvane::records {
namespace {

using testing::sameJSON;

// Every field of every section, with the engine's keys.
constexpr const char* fullState = R"({
  "api_version": "1.4", "engine_version": "0.9.2", "uptime_s": 3600.5, "active_source_id": "cam-norte",
  "capture": {
    "generation": 4, "state": "replaying", "replay_mode": "fast", "fps_in": 29.97, "fps_proc": 14.5,
    "last_frame": {"media_pts_s": 12.5, "capture_utc": "2024-05-01T22:10:00.125Z",
                   "capture_utc_uncertainty_s": 0.25, "time_origin": "calibrated_receipt",
                   "receipt_utc": "2024-05-01T22:10:00.5Z", "time_calibration_version": 3},
    "last_frame_age_s": 0.25, "frames_total": 36000, "frames_dropped": 12, "reconnects": 1,
    "message": "Reproduzindo arquivo", "limitations": ["fast_replay", "no_capture_time"],
    "time_calibration": {"state": "active", "reason": "declared", "message": "Em vigor", "latency_s": 1.5,
                         "uncertainty_s": 0.25, "valid_until": "2024-06-01T00:00:00Z", "version": 3,
                         "method": "clock_in_frame", "remaining_s": 86400.5},
    "error_code": "stalled", "device": {"id": "usb-0", "name": "Câmera USB"}, "width": 1920,
    "height": 1080, "paused": false, "media_duration_s": 600.5, "media_position_s": 12.5
  },
  "recording": {
    "state": "recording", "active_event_id": "evt_20240501_221000", "message": "Gravando clipe",
    "continuous": {"state": "recording", "message": "Histórico ativo", "retention_hours": 2.5,
                   "used_mb": 812.5, "segments": 118, "oldest_utc": "2024-05-01T20:00:00Z",
                   "newest_utc": "2024-05-01T22:09:00Z", "dropped_frames": 0, "current_frames": 950}
  },
  "storage": {"used_mb": 1200.5, "budget_mb": 1000.5, "free_disk_mb": 50000.5, "protected_mb": 10.5,
              "clips": 42, "state": "warning"},
  "memory": {"scene_id": "scn_01", "active_patterns": 3, "review_patterns": 1},
  "analysis": {"queued": 2, "running": "job_7"},
  "provider": {"state": "ready", "models": ["llava:13b", "qwen2-vl"],
               "capabilities": {"text": true, "vision": false, "structured": true, "local": true},
               "message": "Pronto", "checked_at": "2024-05-01T22:00:00Z"},
  "public_context": {"enabled": true, "adsb": "online", "satellites": "cache", "auto": "on",
                     "auto_queue": {"enabled": true, "pending": 2, "submitted": 10, "processed": 7,
                                    "dropped": 1, "skipped": 0, "failures": 4, "last_status": "ok",
                                    "last_event_id": "evt_1"}},
  "active_tracks": 2, "active_events": 1,
  "wake_notice": {"at": "2024-05-01T21:00:00Z", "gap_s": 95.5},
  "detection": {"floor_sky": 6.5, "floor_ground": 11.5, "floor_mode": "degrau", "floor_reason": "Regiões anotadas",
                "floor_regions_version": 7, "floor_horizon_y": 0.62, "sensitivity_ignored": false,
                "sky_reserve": 8, "max_candidates": 64, "n_observations": 5, "n_raw": 40,
                "n_observations_by_band": {"ceu": 3, "Ceu": 1, "solo_baixo": 1}}
})";

TEST(EngineStateDecoding, EveryFieldReadsAndWritesBackUnderTheEnginesKeys) {
    auto state = decode<EngineState>(fullState);
    ASSERT_TRUE(state) << state.error().what();

    // These spot checks see what the comparison further down cannot: two keys swapped both when
    // reading and when writing would still give back the text that was sent.
    EXPECT_EQ(state->activeSourceId, "cam-norte");
    EXPECT_EQ(state->capture->lastFrame->timeCalibrationVersion, 3);
    EXPECT_EQ(state->capture->device->displayName(), "Câmera USB");
    // The key on the wire is "auto"; the field has a trailing underscore because `auto` is a
    // reserved word in C++.
    EXPECT_EQ(state->publicContext->auto_, "on");
    EXPECT_EQ(state->publicContext->autoQueue->failures, 4);
    EXPECT_EQ(state->recording->continuous->retentionHours, 2.5);
    // Map keys stay as sent: "Ceu" is a band of its own.
    const auto& bands = *state->detection->nObservationsByBand;
    EXPECT_EQ(bands.at("ceu"), 3);
    EXPECT_EQ(bands.at("Ceu"), 1);
    EXPECT_TRUE(bands.contains("solo_baixo"));

    // Comparing against the text first sent brings out a key that the records do not know or write
    // under another name.
    auto written = encode(*state);
    ASSERT_TRUE(written);
    EXPECT_TRUE(sameJSON(*written, fullState)) << *written;

    // The second decode gives a state built separately from the first, so equality and hash are
    // compared on two distinct objects. Equal states must have equal hashes, or a hashed container
    // would not find them again.
    auto again = decode<EngineState>(*written);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *state);
    EXPECT_EQ(std::hash<EngineState>{}(*again), std::hash<EngineState>{}(*state));
}

// For a section, an empty object and a null mean different things. `{}` makes a section that is
// present with no fields set, as with `capture` and `wake_notice`; null leaves `memory` absent.
// The null `state` inside `recording` empties that one field and keeps the section.
TEST(EngineStateDecoding, EmptySectionsAndNullsReadAsAbsentFields) {
    auto state = decode<EngineState>(
        R"({"capture":{},"wake_notice":{},"recording":{"state":null},"memory":null,"detection":{}})");
    ASSERT_TRUE(state) << state.error().what();
    ASSERT_TRUE(state->capture);
    // An empty section equals a default-constructed one, so decoding must not fill in values that
    // were not sent.
    EXPECT_EQ(*state->capture, CaptureStatus{});
    EXPECT_TRUE(state->wakeNotice) << "a wake notice without fields is still a notice";
    EXPECT_FALSE(state->wakeNotice->gapS);
    ASSERT_TRUE(state->recording);
    EXPECT_FALSE(state->recording->state);
    EXPECT_FALSE(state->memory);
    // This compares exact text, so the order of keys counts. The body had `wake_notice` before
    // `recording` and the output has it after, which shows that the encoder follows an order of
    // its own. Absent fields are left out instead of being written as null: `memory` is gone and
    // `recording` is `{}`.
    EXPECT_EQ(encode(*state).value(), R"({"capture":{},"recording":{},"wake_notice":{},"detection":{}})");
}

TEST(EngineStateDecoding, OneWrongTypeAnywhereFailsTheWholeState) {
    using K = DecodeError::Kind;
    struct Case {
        const char* body;
        K kind;
        const char* path;
    };
    // Paths use the names of the record fields (`capture.fpsProc`), not the JSON keys
    // (`fps_proc`), while map keys such as "ceu" stay as sent and list items get an index. A
    // missing id stops at the object that lacks it, `capture.device`; a null id is reported at
    // `capture.device.id`. Near misses are not converted: 10.5 is no integer, 1 is no boolean and
    // "14" is no number.
    const Case cases[] = {
        {R"({"capture":{"fps_proc":"14"}})", K::wrongType, "capture.fpsProc"},
        {R"({"capture":{"frames_total":10.5}})", K::wrongType, "capture.framesTotal"},
        {R"({"capture":{"limitations":["blur",3]}})", K::wrongType, "capture.limitations[1]"},
        {R"({"capture":{"paused":1}})", K::wrongType, "capture.paused"},
        {R"({"capture":{"device":{"name":"cam"}}})", K::missingKey, "capture.device"},
        {R"({"capture":{"device":{"id":null}}})", K::nullValue, "capture.device.id"},
        {R"({"recording":{"continuous":{"retention_hours":"2"}}})", K::wrongType,
         "recording.continuous.retentionHours"},
        {R"({"public_context":{"auto":true}})", K::wrongType, "publicContext.auto"},
        {R"({"detection":{"n_observations_by_band":{"ceu":1.5}}})", K::wrongType,
         "detection.nObservationsByBand.ceu"},
        {R"({"wake_notice":"now"})", K::wrongType, "wakeNotice"},
        {R"([])", K::wrongType, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto state = decode<EngineState>(c.body);
        ASSERT_FALSE(state);
        EXPECT_EQ(state.error().kind, c.kind);
        EXPECT_EQ(state.error().path, c.path);
    }
}

TEST(EngineStateDecoding, AChangeInAFieldNoScreenReadsStillMakesADifferentState) {
    // `a` and `b` differ in `analysis.queued` alone, `a` and `c` just in the order of their keys.
    // The first pair must be unequal, the second equal with the same hash. The hashes of `a` and
    // `b` are not compared, since unequal states may share one.
    auto a = decode<EngineState>(R"({"active_tracks":1,"analysis":{"queued":1}})");
    auto b = decode<EngineState>(R"({"active_tracks":1,"analysis":{"queued":2}})");
    auto c = decode<EngineState>(R"({"analysis":{"queued":1},"active_tracks":1})");
    ASSERT_TRUE(a && b && c);
    EXPECT_FALSE(*a == *b);
    EXPECT_EQ(*a, *c);
    EXPECT_EQ(std::hash<EngineState>{}(*a), std::hash<EngineState>{}(*c));
}

} // namespace
} // namespace orvane::records
