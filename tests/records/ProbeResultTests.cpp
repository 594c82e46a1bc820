/*
 * Checks both directions of a probe: the JSON bodies built for a camera, an address or a file, and
 * the decoding of answers into CameraList and ProbeResult. Bodies are compared as JSON values, so
 * key order and spacing do not matter. Full answers are decoded, encoded again and matched against
 * the original text, which covers the key names both ways. A device without its id makes the whole
 * camera list fail, whereas a probe result reads even from an empty object. The failure helpers
 * fill the same two records locally, from nothing but a message.
 */
#include "SameJSON.h"
#include "records/CameraList.h"
#include "records/Coding.h"
#include "records/Equality.h"
#include "records/ProbeResult.h"
#include "records/Source.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

namespace orvane::records {
namespace {

// Passing {} for an argument leaves that option unset, which is how the table below writes its
// partial cases.
CameraOptions options(std::optional<std::int64_t> width, std::optional<std::int64_t> height,
                      std::optional<double> fps) {
    return CameraOptions{width, height, fps};
}

// Options that exist but hold nothing must give the same body as no options: the "options" key is
// left out, not sent as an empty object. A partly filled set carries only its own keys, so a rate
// alone sends neither width nor height, and no nulls.
TEST(ProbeBodies, CameraCarriesItsOptionsOnlyWhenAnyIsSet) {
    struct Case {
        const char* what;
        std::optional<CameraOptions> options;
        const char* body;
    };
    const Case cases[] = {
        {"no options", std::nullopt, R"({"device":{"id":"video0"}})"},
        {"empty options", options({}, {}, {}), R"({"device":{"id":"video0"}})"},
        {"size only", options(1280, 720, {}),
         R"({"device":{"id":"video0"},"options":{"camera":{"width":1280,"height":720}}})"},
        {"rate only", options({}, {}, 29.97),
         R"({"device":{"id":"video0"},"options":{"camera":{"fps":29.97}}})"},
        {"all three", options(640, 480, 30),
         R"({"device":{"id":"video0"},"options":{"camera":{"width":640,"height":480,"fps":30.0}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const boost::json::object body = cameraProbeBody("video0", c.options);
        // Boost.JSON keeps integers and doubles apart when comparing, so the expected text says
        // 30.0 for the rate but plain 640 and 480 for the size.
        EXPECT_EQ(boost::json::value(body), boost::json::parse(c.body)) << boost::json::serialize(body);
    }
}

// The rate is given as the whole number 25 and must still travel as a double, while the sizes stay
// integers.
TEST(ProbeBodies, SizesTravelAsIntegers) {
    const boost::json::object body = cameraProbeBody("video0", options(1920, 1080, 25));
    const auto& camera = body.at("options").at("camera").as_object();
    EXPECT_TRUE(camera.at("width").is_int64());
    EXPECT_TRUE(camera.at("height").is_int64());
    EXPECT_TRUE(camera.at("fps").is_double());
}

// The address keeps its outer spaces, but the path loses leading and trailing spaces and tabs.
// Newlines at the ends and spaces inside the path survive, since they can belong to a file name. A
// path of blanks becomes "" and is still sent under its key.
TEST(ProbeBodies, AddressAsGivenAndPathTrimmedOfSpacesAndTabsOnly) {
    EXPECT_EQ(boost::json::value(addressProbeBody(" rtsp://cam/1 ")),
              boost::json::parse(R"({"url":" rtsp://cam/1 "})"));

    struct Case {
        const char* given;
        const char* sent;
    };
    const Case cases[] = {
        {"/videos/meteoro.mp4", "/videos/meteoro.mp4"},
        {" \t/videos/a b.mp4\t ", "/videos/a b.mp4"},
        {"\n/videos/a.mp4\n", "\n/videos/a.mp4\n"},
        {" \t ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const boost::json::object body = fileProbeBody(c.given);
        // Nothing may accompany the path; the size check catches an extra key that reading "path"
        // alone would miss.
        ASSERT_EQ(body.size(), 1u);
        EXPECT_EQ(body.at("path").as_string(), c.sent);
    }
}

TEST(CameraListDecoding, EveryDeviceNeedsItsId) {
    constexpr const char* full = R"({
      "supported": true, "platform": "linux", "code": "ok", "message": "2 câmeras", "detail": "v4l2",
      "checked_at": "2024-05-01T22:00:00Z", "host": "observatorio",
      "devices": [{"id": "/dev/video0", "name": "USB Camera", "index": 0, "kind": "usb", "same_name": 2,
                   "ambiguous": true, "prefix_conflict": false, "selectable": false, "reason": "ambiguous",
                   "message": "Nome repetido"}],
      "other_devices": [{"id": "/dev/video1"}],
      "active_device": {"id": "/dev/video0", "name": "USB Camera"}})";
    auto list = decode<CameraList>(full);
    ASSERT_TRUE(list) << list.error().what();
    EXPECT_EQ((*list->devices)[0].sameName, 2);
    EXPECT_TRUE(testing::sameJSON(encode(*list).value(), full));

    // The id is required in each of the three places a device can appear, and one device without
    // it fails the whole list instead of being skipped.
    for (const char* body : {R"({"devices":[{"name":"sem id"}]})", R"({"other_devices":[{"index":1}]})",
                             R"({"active_device":{"name":"x"}})"}) {
        SCOPED_TRACE(body);
        auto failed = decode<CameraList>(body);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, DecodeError::Kind::missingKey);
        // The error's field holds the bare key, without the list or index in which it was missing.
        EXPECT_EQ(failed.error().field, "id");
    }
}

// With no required key, "{}" decodes to a record equal to a default-built one. Types are still
// enforced, also in the nested geometry, where a width sent as text fails the whole result.
TEST(ProbeResultDecoding, AnyObjectReads) {
    auto empty = decode<ProbeResult>("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, ProbeResult{});

    constexpr const char* full =
        R"({"ok": true, "width": 1920, "height": 1080, "fps": 29.97, "duration_s": 600.5,
        "codec": "h264", "message": "Quadro lido", "code": "ok", "kind": "file", "live": false,
        "capture_state": "idle", "cached_geometry": {"width": 1280, "height": 720, "fps": 25.5}})";
    auto probe = decode<ProbeResult>(full);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->cachedGeometry->height, 720);
    EXPECT_TRUE(testing::sameJSON(encode(*probe).value(), full));
    EXPECT_FALSE(decode<ProbeResult>(R"({"cached_geometry":{"width":"1280"}})"));
}

// A failed listing is marked by supported = false and its code, and it carries no "devices" key,
// so it cannot be mistaken for a listing that found no devices. A failed probe has only ok = false
// and the message, without a code.
TEST(FailureOutcomes, CarryOnlyTheMessage) {
    const CameraList list =
        cameraListFailure("Resposta inesperada do motor: chave ausente 'id' em devices[0].");
    EXPECT_TRUE(testing::sameJSON(encode(list).value(), R"({"supported":false,"code":"enumeration_failed",
        "message":"Resposta inesperada do motor: chave ausente 'id' em devices[0]."})"));
    EXPECT_TRUE(testing::sameJSON(encode(probeFailure("O motor recusou a conexão.")).value(),
                                  R"({"ok":false,"message":"O motor recusou a conexão."})"));
}

} // namespace
} // namespace orvane::records
