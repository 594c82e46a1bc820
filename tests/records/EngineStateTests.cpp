/*
 * Tests the decision whether the next engine state means another picture than the held one, judged
 * by active source and capture generation, with states built directly instead of decoded.
 */
#include "records/EngineState.h"

#include <gtest/gtest.h>

namespace orvane::records {
namespace {

// With `withCapture` false the capture section stays absent and `generation` is ignored. That
// differs from a section that is present without a generation, and the table below has rows for
// both.
EngineState state(std::optional<std::string> activeSource, std::optional<std::int64_t> generation,
                  bool withCapture = true) {
    EngineState s;
    s.activeSourceId = std::move(activeSource);
    if (withCapture) {
        s.capture = CaptureStatus{};
        s.capture->generation = generation;
    }
    return s;
}

TEST(PictureChanged, ActiveSourceOrCaptureGenerationDecides) {
    struct Case {
        const char* what;
        std::optional<EngineState> held;
        EngineState next;
        bool changed;
    };
    // The comparison is not symmetric. A held generation 1 that disappears is a change, but a
    // generation 7 that appears where none was held is not. With no held state, the source alone
    // counts: generation 1 without a source is no change.
    const Case cases[] = {
        {"first state names a source", std::nullopt, state("cam", 1), true},
        {"first state without a source", std::nullopt, state(std::nullopt, 1), false},
        {"same source and generation", state("cam", 1), state("cam", 1), false},
        {"other source", state("cam", 1), state("file", 1), true},
        {"source dropped", state("cam", 1), state(std::nullopt, 1), true},
        {"source appears", state(std::nullopt, std::nullopt), state("cam", std::nullopt), true},
        {"generation differs", state("cam", 1), state("cam", 2), true},
        {"generation disappears", state("cam", 1), state("cam", std::nullopt), true},
        {"capture section disappears", state("cam", 1), state("cam", std::nullopt, false), true},
        {"held without generation", state("cam", std::nullopt), state("cam", 7), false},
        {"held without capture", state("cam", std::nullopt, false), state("cam", 7), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pictureChanged(c.held, c.next), c.changed);
    }
}

} // namespace
} // namespace orvane::records
