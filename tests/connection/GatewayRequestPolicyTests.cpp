/*
 * Pins down which HTTP method and path pairs the gateway policy lets through, using one table of
 * requests and expected verdicts. Each row goes to the static call `allows` on its own, so rows
 * share no state and their order does not matter. Every accepted row is a GET on a specific route
 * shape, while neighbouring shapes are listed as refused, so a rule that becomes too broad fails
 * here as well as one that becomes too narrow.
 */
#include "connection/GatewayRequestPolicy.h"

#include <gtest/gtest.h>

using orvane::connection::GatewayRequestPolicy;

namespace {

struct PolicyCase {
    const char* method;
    // Passed exactly as written, with percent escapes still encoded, so decoding is part of what
    // is tested: `/events/%45%31` stands for `/events/E1` and must pass, while `%252E%252E`
    // becomes `%2E%2E` and then `..`, and must be refused.
    const char* path;
    bool allowed;
};

TEST(GatewayRequestPolicy, Whitelist) {
    // Matching is expected to ignore case in the method (`get` passes) but not in the path
    // (`/Health` and `k1.JPG` fail). A new route needs a true row plus false rows for its close
    // variants, such as one segment more or less.
    const PolicyCase cases[] = {
        // methods
        {"GET", "/health", true},
        {"get", "/health", true},
        {"POST", "/health", false},
        {"PUT", "/events", false},
        {"PATCH", "/sources/S1", false},
        {"DELETE", "/events/E1", false},
        {"HEAD", "/health", false},
        // single segments, and slashes that do not matter
        {"GET", "/processor", true},
        {"GET", "/state", true},
        {"GET", "/sources", true},
        {"GET", "/events", true},
        {"GET", "/events/", true},
        {"GET", "events", true},
        {"GET", "//events//", true},
        {"GET", "/preview.mjpeg", true},
        {"GET", "/preview.mjpeg/x", false},
        {"GET", "/", false},
        {"GET", "", false},
        {"GET", "/Health", false},
        {"GET", "/settings", false},
        {"GET", "/storage", false},
        {"GET", "/providers", false},
        {"GET", "/recordings", false},
        {"GET", "/shares", false},
        {"GET", "/peers", false},
        {"GET", "/validation/runs", false},
        {"GET", "/scenes", false},
        // two segments
        {"GET", "/sources/S1", true},
        {"GET", "/sources/cameras", true},
        {"GET", "/events/E1", true},
        {"GET", "/events/stream", true},
        {"GET", "/scenes/S1", true},
        {"GET", "/analysis/jobs", false},
        {"GET", "/analysis/jobs/J1", false},
        // three segments
        {"GET", "/sources/S1/scenes", true},
        {"GET", "/sources/S1/time-calibration", false},
        {"GET", "/events/E1/tracks", true},
        {"GET", "/events/E1/reviews", true},
        {"GET", "/events/E1/replay", true},
        {"GET", "/events/E1/clip", true},
        {"GET", "/events/E1/analysis", false},
        {"GET", "/events/E1/sidecar.json", false},
        {"GET", "/scenes/S1/stars", true},
        {"GET", "/scenes/S1/reviews", true},
        {"GET", "/scenes/S1/patterns", true},
        {"GET", "/scenes/S1/zones", true},
        {"GET", "/scenes/S1/context", false},
        {"GET", "/scenes/S1/calibration-review", false},
        // four segments
        {"GET", "/events/E1/keyframes/k1.jpg", true},
        {"GET", "/events/E1/keyframes/k1.JPG", false},
        {"GET", "/events/E1/keyframes/k1.png", false},
        {"GET", "/events/E1/keyframes", false},
        {"GET", "/sources/S1/scenes/X", false},
        {"GET", "/events/E1/keyframes/k1.jpg/x", false},
        // path tricks
        {"GET", "/events/..%2Fsettings", false},
        {"GET", "/events/%2E%2E", false},
        {"GET", "/events/%252E%252E", false},
        {"GET", "/events/%25252525252E", false},
        {"GET", "/events/%zz", false},
        {"GET", "/events/%2", false},
        {"GET", "/events/%", false},
        {"GET", "/events/%FF", false},
        {"GET", "/events/a%3Fb", false},
        {"GET", "/events/a?b", false},
        {"GET", "/events/a#b", false},
        {"GET", "/events/a:b", false},
        {"GET", "/events/a\\b", false},
        {"GET", "/events/./tracks", false},
        {"GET", "/events/E1/..", false},
        {"GET", "/events/%45%31", true},
        {"GET", "/events/caf%C3%A9", true},
        {"GET", "/%65vents", true},
    };
    // `EXPECT_EQ` does not stop the test on a mismatch, so one run reports every wrong row. All
    // rows fail at the same source line, so the streamed method and path are what identify the
    // row.
    for (const PolicyCase& c : cases) {
        EXPECT_EQ(GatewayRequestPolicy::allows(c.method, c.path), c.allowed) << c.method << " " << c.path;
    }
}

} // namespace
