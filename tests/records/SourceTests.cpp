#include "SameJSON.h"
#include "records/Coding.h"
#include "records/Source.h"

#include <gtest/gtest.h>

namespace orvane::records {
namespace {

SourceDevice device(std::string id, std::optional<std::string> name) {
    return SourceDevice{std::move(id), name};
}

TEST(SourceDevice, DisplayNameFallsBackToIdOnlyForAnAbsentOrEmptyName) {
    struct Case {
        std::optional<std::string> name;
        std::string shown;
    };
    const Case cases[] = {
        {"Logitech C920", "Logitech C920"},
        {std::nullopt, "cam-0"},
        {"", "cam-0"},
        {"   ", "   "}, // no trimming
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("<absent>"));
        EXPECT_EQ(device("cam-0", c.name).displayName(), c.shown);
    }
}

TEST(Source, LocationTextTakesTheFirstPresentPlaceEvenWhenEmpty) {
    struct Case {
        const char* what;
        std::optional<std::string> path;
        std::optional<std::string> urlMasked;
        std::optional<SourceDevice> device;
        std::string text;
    };
    const Case cases[] = {
        {"path first", "/videos/a.mp4", "rtsp://u:***@cam/1", device("cam-0", "Cam"), "/videos/a.mp4"},
        {"empty path wins", "", "rtsp://u:***@cam/1", std::nullopt, ""},
        {"address next", std::nullopt, "rtsp://u:***@cam/1", device("cam-0", "Cam"), "rtsp://u:***@cam/1"},
        {"empty address wins", std::nullopt, "", device("cam-0", "Cam"), ""},
        {"device name", std::nullopt, std::nullopt, device("cam-0", "Cam"), "Cam"},
        {"device without a usable name", std::nullopt, std::nullopt, device("cam-0", ""), "cam-0"},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, "\u2014"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Source source;
        source.id = "src-1";
        source.path = c.path;
        source.urlMasked = c.urlMasked;
        source.device = c.device;
        EXPECT_EQ(source.locationText(), c.text);
    }
}

TEST(SourceDecoding, AListReadsWholeOrFailsWhole) {
    constexpr const char* list = R"([
      {"id": "cam-norte", "label": "Norte", "kind": "rtsp", "url_masked": "rtsp://op:***@10.0.0.5/stream1",
       "capture_start_utc": "2024-05-01T20:00:00Z", "time_origin": "calibrated_receipt", "scene_id": "scn_01",
       "calibration_version": 2, "created_at": "2024-04-01T10:00:00Z", "updated_at": "2024-05-01T10:00:00Z",
       "options": {"loop_file": false, "preferred_fps": 15.5, "camera": {"width": 1280, "height": 720, "fps": 29.97},
                   "resume_on_start": true},
       "time_calibration": {"latency_s": 1.25, "uncertainty_s": 0.5, "measured_at": "2024-05-01T19:00:00Z",
                            "valid_until": "2024-06-01T19:00:00Z", "method": "clock_in_frame",
                            "note": "Relógio na frente da câmera", "version": 3},
       "device": {"id": "usb-0", "name": "Câmera"}},
      {"id": "arquivo", "kind": "file", "path": "/videos/meteoro.mp4"}
    ])";
    auto sources = decode<std::vector<Source>>(list);
    ASSERT_TRUE(sources) << sources.error().what();
    ASSERT_EQ(sources->size(), 2u);
    EXPECT_EQ((*sources)[0].timeCalibration->version, 3);
    EXPECT_EQ((*sources)[1].locationText(), "/videos/meteoro.mp4");
    EXPECT_TRUE(testing::sameJSON(encode(*sources).value(), list));

    using K = DecodeError::Kind;
    struct Case {
        const char* body;
        K kind;
        const char* field;
        const char* path;
    };
    const Case cases[] = {
        {R"([{"id":"a"},{"label":"sem id"}])", K::missingKey, "id", "[1]"},
        {R"([{"id":null}])", K::nullValue, "", "[0].id"},
        {R"([{"id":"a","device":{"name":"cam"}}])", K::missingKey, "id", "[0].device"},
        {R"([{"id":"a","calibration_version":"2"}])", K::wrongType, "", "[0].calibrationVersion"},
        {R"([{"id":"a","options":{"camera":{"width":1280.5}}}])", K::wrongType, "",
         "[0].options.camera.width"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto failed = decode<std::vector<Source>>(c.body);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, c.kind);
        EXPECT_EQ(failed.error().field, c.field);
        EXPECT_EQ(failed.error().path, c.path);
    }
}

} // namespace
} // namespace orvane::records
