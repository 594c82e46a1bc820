/*
 * Checks how the optional capture section of a status is classified: whether it is observing,
 * stopped or paused in a replay, which replay mode a seek uses, and when replay controls and
 * marking are offered. Each test feeds small CaptureStatus values, mostly built by one helper,
 * through a table of named cases. The later rules narrow the earlier ones: marking, for example,
 * is refused for a capture that counts as observing but is also paused. An absent section is a
 * valid input throughout.
 */
#include "records/CaptureStatus.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvane::records {
namespace {

// Returns an optional so that its results can stand beside std::nullopt in the tables. Arguments
// left out stay absent, which differs from paused being false.
std::optional<CaptureStatus> capture(std::optional<std::string> state, std::optional<bool> paused = {},
                                     std::optional<std::string> replayMode = {}) {
    CaptureStatus status;
    status.state = std::move(state);
    status.paused = paused;
    status.replayMode = std::move(replayMode);
    return status;
}

TEST(CaptureTests, ClassifyEachState) {
    struct Case {
        const char* what;
        std::optional<CaptureStatus> capture;
        bool observing;
        bool stopped;
        bool replayPaused;
    };
    // Only exactly "live" and "replaying" observe. No section, no state, "idle", "paused", "ended"
    // and "error" are stopped. Everything else, unknown values included, is neither, so isStopped
    // is not the negation of isObserving. A replay counts as paused through either the state or
    // the flag: "paused" with the flag false still is, and "replaying" with it true is both
    // observing and paused.
    const Case cases[] = {
        {"no capture section", std::nullopt, false, true, false},
        {"empty capture section", CaptureStatus{}, false, true, false},
        {"idle", capture("idle"), false, true, false},
        {"connecting", capture("connecting"), false, false, false},
        {"live", capture("live"), true, false, false},
        {"replaying", capture("replaying"), true, false, false},
        {"paused", capture("paused"), false, true, true},
        {"paused with paused false", capture("paused", false), false, true, true},
        {"replaying with paused true", capture("replaying", true), true, false, true},
        {"ended", capture("ended"), false, true, false},
        {"reconnecting", capture("reconnecting"), false, false, false},
        {"error", capture("error"), false, true, false},
        {"interrupted_sleep", capture("interrupted_sleep"), false, false, false},
        {"unknown value", capture("warming_up"), false, false, false},
        {"other case", capture("Live"), false, false, false},
    };
    for (const auto& c : cases) {
        // Adds the case name to failures inside this iteration, since the expectations alone would
        // not identify the row.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isObserving(c.capture), c.observing);
        EXPECT_EQ(isStopped(c.capture), c.stopped);
        EXPECT_EQ(isReplayPaused(c.capture), c.replayPaused);
    }
}

TEST(CaptureTests, FastReplayAndSeekMode) {
    struct Case {
        const char* what;
        std::optional<CaptureStatus> capture;
        bool fast;
        const char* seek;
    };
    // isFastReplay needs the state "replaying" as well as the mode "fast", while seekReplayMode
    // looks at the mode alone. A paused fast replay is therefore not fast now but still seeks as
    // "fast". Absent or unrecognised modes, "Fast" among them, seek as "realtime".
    const Case cases[] = {
        {"replaying fast", capture("replaying", {}, "fast"), true, "fast"},
        {"replaying realtime", capture("replaying", {}, "realtime"), false, "realtime"},
        {"replaying without mode", capture("replaying"), false, "realtime"},
        {"paused fast replay", capture("paused", {}, "fast"), false, "fast"},
        {"mode in other case", capture("replaying", {}, "Fast"), false, "realtime"},
        {"no capture", std::nullopt, false, "realtime"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isFastReplay(c.capture), c.fast);
        EXPECT_EQ(seekReplayMode(c.capture), c.seek);
    }
}

TEST(CaptureTests, ReplayControlsOnlyForAFileSourceReplayingOrPaused) {
    // Both conditions are needed: the source kind must be "file" and the state "replaying" or
    // "paused". An unknown source kind is refused even when the capture is paused.
    EXPECT_TRUE(replayControlsOffered("file", capture("replaying")));
    EXPECT_TRUE(replayControlsOffered("file", capture("paused")));
    EXPECT_FALSE(replayControlsOffered("file", capture("ended")));
    EXPECT_FALSE(replayControlsOffered("rtsp", capture("replaying")));
    EXPECT_FALSE(replayControlsOffered(std::nullopt, capture("paused")));
    EXPECT_FALSE(replayControlsOffered("file", std::nullopt));
}

TEST(CaptureTests, MarkingNeedsAnObservingCaptureAndAFreshFrame) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::optional<CaptureStatus> capture;
        std::optional<double> age;
        bool allowed;
    };
    // The age limit is inclusive, so 10.0 passes and 10.5 does not. An absent age is refused, not
    // taken as fresh. NaN compares false with everything, so a check written as "not greater than
    // 10" would wrongly let it through. The replaying row with paused true fails although
    // isObserving accepts that capture.
    const Case cases[] = {
        {"live and fresh", capture("live"), 0.2, true},
        {"exactly 10 s", capture("replaying"), 10.0, true},
        {"10.5 s", capture("live"), 10.5, false},
        {"age unknown", capture("live"), std::nullopt, false},
        {"infinite age", capture("live"), inf, false},
        {"age not a number", capture("live"), nan, false},
        {"replaying but paused", capture("replaying", true), 1.0, false},
        {"paused", capture("paused"), 1.0, false},
        {"not observing", capture("connecting"), 1.0, false},
        {"no capture", std::nullopt, 1.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(markingAllowed(c.capture, c.age), c.allowed);
    }
}

} // namespace
} // namespace orvane::records
