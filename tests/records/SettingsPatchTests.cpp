#include "SameJSON.h"
#include "records/Coding.h"
#include "records/Equality.h"
#include "records/SettingsPatch.h"

#include <gtest/gtest.h>
#include <limits>

namespace orvane::records {
namespace {

using testing::sameJSON;

std::string written(const SettingsPatch& patch) {
    auto text = encode(patch);
    EXPECT_TRUE(text) << text.error().what();
    return text ? *text : std::string();
}

// The settings tabs' bodies are checked against the stand-in engine with the tabs themselves.
TEST(SettingsPatches, TheRecordingSwitchWritesOnlyItsOwnField) {
    const std::string body = written(recordingSwitchPatch(false));
    EXPECT_TRUE(sameJSON(body, R"({"recording":{"enabled":false}})")) << body;
}

TEST(SettingsPatches, DetectionTuningSendsOnlyChangedFieldsAndNeverAnEmptySection) {
    DetectionTuningChanges changes;
    changes.floorGround = 9;
    changes.skyReserve = 6;
    changes.detectDarkObjects = true;

    auto withGround = detectionTuningPatch(changes, true);
    ASSERT_TRUE(withGround);
    EXPECT_TRUE(sameJSON(written(*withGround),
                         R"({"detection":{"floor_ground":9,"sky_reserve":6,"detect_dark_objects":true}})"));
    EXPECT_TRUE(encodeValue(*withGround)->at("detection").at("sky_reserve").is_int64());

    auto withoutGround = detectionTuningPatch(changes, false);
    ASSERT_TRUE(withoutGround);
    EXPECT_TRUE(
        sameJSON(written(*withoutGround), R"({"detection":{"sky_reserve":6,"detect_dark_objects":true}})"));

    DetectionTuningChanges groundOnly;
    groundOnly.floorGround = 9;
    EXPECT_FALSE(detectionTuningPatch(groundOnly, false)) << "only an unavailable ground floor changed";
    EXPECT_FALSE(detectionTuningPatch(DetectionTuningChanges{}, true));

    DetectionTuningChanges all{9.5, 4, 1.5, 0.75, 3, false, true, false};
    EXPECT_TRUE(sameJSON(written(*detectionTuningPatch(all, true)),
                         R"({"detection":{"floor_ground":9.5,"sky_reserve":4,"min_track_duration_s":1.5,
                              "max_gap_s":0.75,"moment_silence_s":3,"protect_slow_lights":false,
                              "detect_fixed_points":true,"detect_dark_objects":false}})"));
}

TEST(SettingsPatches, ANonFiniteNumberFailsTheWritingWhole) {
    SettingsPatch patch;
    patch.storage.emplace();
    patch.storage->budgetMb = std::numeric_limits<double>::infinity();
    patch.storage->minFreeMb = 10;
    auto text = encode(patch);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().path, "storage.budgetMb");
}

TEST(EngineSettingsDecoding, EmptyAnswerAndAFullAnswer) {
    auto empty = decode<EngineSettings>("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, EngineSettings{});

    constexpr const char* full = R"({
      "storage": {"budget_mb": 20000.5, "min_free_mb": 1024.5, "clips_dir": "/data/clips",
                  "prune_worst_first": true, "auto_prune_events": false},
      "recording": {"enabled": true, "pre_roll_s": 3.5, "post_roll_s": 5.5,
                    "clip_policy": {"enabled": true, "min_net_displacement_px": 12.5, "min_path_length_px": 40.5,
                                    "min_mean_speed_px_s": 2.5, "min_path_net_displacement_px": 30.5,
                                    "record_transients": true, "record_new_static_lights": false,
                                    "static_site_radius_px": 8.5, "clips_per_static_site": 1,
                                    "late_start_enabled": true},
                    "continuous": {"enabled": true, "retention_hours": 2.5, "max_mb": 4096.5}},
      "detection": {"min_track_duration_s": 0.5, "max_gap_s": 0.25, "moment_silence_s": 3.5,
                    "detect_fixed_points": false, "detect_dark_objects": true, "sensitivity": "media",
                    "protect_slow_lights": true, "floor_sky": 6.5, "floor_ground": 11.5, "sky_reserve": 8},
      "public_context": {"enabled": true, "adsb_enabled": true, "satellites_enabled": false,
                         "share_site_coordinates": false, "share_coarse_area": true, "auto_context": true},
      "alerts": {"sound": true, "narrator": "voice", "narrator_frequency": "relevant_change"},
      "server": {"lan_mode": true, "bind_host": "0.0.0.0", "port": 8765,
                 "effective": {"bind_host": "127.0.0.1", "port": 8765, "auth_required": false,
                               "restart_required": true}},
      "provider": {"kind": "ollama", "base_url": "http://127.0.0.1:11434", "model": "llava:13b",
                   "api_key_masked": "sk-…9f2", "timeout_s": 45.5, "external_transmission_allowed": false}
    })";
    auto settings = decode<EngineSettings>(full);
    ASSERT_TRUE(settings) << settings.error().what();
    EXPECT_EQ(settings->server->effective->restartRequired, true);
    EXPECT_EQ(settings->recording->clipPolicy->clipsPerStaticSite, 1);
    auto text = encode(*settings);
    ASSERT_TRUE(text);
    EXPECT_TRUE(sameJSON(*text, full)) << *text;

    auto wrong = decode<EngineSettings>(R"({"server":{"port":"8765"}})");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().path, "server.port");
}

} // namespace
} // namespace orvane::records
