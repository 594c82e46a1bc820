/*
 * Checks the continuous recording records from two sides: the rule that turns a status and a frame
 * age into a healthy flag, and the decoding of a page of segments from JSON. The health cases
 * build their status values directly and never touch the decoder. The page test decodes literal
 * bodies, writes one of them back for comparison, and then checks kind, field and path of each
 * failure.
 */
#include "SameJSON.h"
#include "records/Coding.h"
#include "records/ContinuousPage.h"

#include <gtest/gtest.h>
#include <limits>

namespace orvane::records {
namespace {

TEST(ContinuousHealth, RecordingWithAFrameYoungerThanThreeSeconds) {
    auto status = [](std::optional<std::string> state) {
        ContinuousStatus s;
        s.state = std::move(state);
        return s;
    };
    struct Case {
        const char* what;
        ContinuousStatus status;
        std::optional<double> age;
        bool healthy;
    };
    // The limit is strict: 2.999 passes and 3.0 does not. Minus infinity needs a row of its own
    // because it is below 3 and would pass a bare `age < 3`; NaN would slip through the opposite
    // form, `!(age >= 3)`.
    const Case cases[] = {
        {"recording, fresh", status("recording"), 0.4, true},
        {"recording, just under 3 s", status("recording"), 2.999, true},
        {"recording, exactly 3 s", status("recording"), 3.0, false},
        {"recording, age unknown", status("recording"), std::nullopt, false},
        {"recording, age not a number", status("recording"), std::numeric_limits<double>::quiet_NaN(), false},
        {"recording, age minus infinity", status("recording"), -std::numeric_limits<double>::infinity(),
         false},
        {"other state", status("stalled"), 0.4, false},
        {"state in other case", status("Recording"), 0.4, false},
        {"no state", status(std::nullopt), 0.4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(continuousHealthy(c.status, c.age), c.healthy);
    }
}

TEST(ContinuousPageDecoding, ItemsTotalAndSegmentIdsAreRequired) {
    auto bare = decode<ContinuousPage>(R"({"items":[],"total":0})");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->items.empty());
    EXPECT_FALSE(bare->status);

    constexpr const char* full = R"({"items": [
        {"id": "seg_0001", "source_id": "cam-norte", "start_utc": "2024-05-01T22:00:00Z",
         "end_utc": "2024-05-01T22:01:00Z", "frames": 1800, "fps": 29.97, "bytes": 52428800, "partial": true,
         "dropped_frames": 3},
        {"id": "seg_0002"}],
      "total": 118,
      "status": {"state": "recording", "message": "", "retention_hours": 2.5, "used_mb": 812.5, "segments": 118,
                 "oldest_utc": "2024-05-01T20:00:00Z", "newest_utc": "2024-05-01T22:09:00Z",
                 "dropped_frames": 3, "current_frames": 950}})";
    auto page = decode<ContinuousPage>(full);
    ASSERT_TRUE(page) << page.error().what();
    // The total is 118 although the body lists two items: it is read from its own key and not
    // counted from the list.
    EXPECT_EQ(page->total, 118);
    EXPECT_EQ(page->items.size(), 2u);
    EXPECT_TRUE(testing::sameJSON(encode(*page).value(), full));

    using K = DecodeError::Kind;
    struct Case {
        const char* body;
        K kind;
        const char* field;
        const char* path;
    };
    // A missing key is reported at the object that lacks it, with the key in `field`: the second
    // item without an id gives field "id" at path "items[1]". A null is reported at the key
    // itself, so the path is "items" and `field` stays empty.
    const Case cases[] = {
        {R"({"total":0})", K::missingKey, "items", ""},
        {R"({"items":[]})", K::missingKey, "total", ""},
        {R"({"items":null,"total":0})", K::nullValue, "", "items"},
        {R"({"items":[],"total":null})", K::nullValue, "", "total"},
        {R"({"items":[{"id":"a"},{"start_utc":"x"}],"total":2})", K::missingKey, "id", "items[1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto failed = decode<ContinuousPage>(c.body);
        // Must stop here if the body was accepted, because the lines below read the error.
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, c.kind);
        EXPECT_EQ(failed.error().field, c.field);
        EXPECT_EQ(failed.error().path, c.path);
    }
}

} // namespace
} // namespace orvane::records
