/*
 * Checks the rules applied to a time calibration and the reading of the engine's answer about one.
 * Two table tests fill a `TimeCalibrationState` field by field and ask whether its validity has
 * ended, whether a revalidation is offered and whether it needs attention. A third turns an
 * untyped `RawObject` into a `TimeCalibrationResponse`, and the last decodes that same type from
 * text and encodes it again. The cases build their own values and share no state, so their order
 * is free.
 */
#include "SameJSON.h"
#include "records/Coding.h"
#include "records/RawObject.h"
#include "records/TimeCalibration.h"

#include <gtest/gtest.h>
#include <limits>

namespace orvane::records {
namespace {

// The result has three values: ended, not ended, and nullopt when the remaining time cannot tell.
// The dates in `validUntil` contradict the expected result on purpose, so code that consulted them
// would fail.
TEST(TimeCalibrationValidity, JudgedByTheRemainingTimeAlone) {
    struct Case {
        std::optional<double> remainingS;
        std::optional<std::string> validUntil;
        std::optional<bool> ended;
    };
    const Case cases[] = {
        {-5.0, "2999-01-01T00:00:00Z", true}, // whatever validUntil says
        {0.0, std::nullopt, true},
        {0.1, "2000-01-01T00:00:00Z", false},
        {std::nullopt, "2000-01-01T00:00:00Z", std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // -1234 marks the row whose time is absent, as no case uses that number.
        SCOPED_TRACE(c.remainingS.value_or(-1234));
        TimeCalibrationState state;
        state.remainingS = c.remainingS;
        state.validUntil = c.validUntil;
        EXPECT_EQ(validityEnded(state), c.ended);
    }
}

// "expired" separates the two questions: it needs attention, but no revalidation is offered for
// it. The state is compared exactly, so "Suspended" counts as neither.
TEST(TimeCalibrationValidity, OnlyASuspensionCanBeRevalidated) {
    struct Case {
        std::optional<std::string> state;
        bool revalidate;
        bool attention;
    };
    const Case cases[] = {
        {"suspended", true, true}, {"expired", false, true},     {"active", false, false},
        {"off", false, false},     {std::nullopt, false, false}, {"Suspended", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state.value_or("<absent>"));
        TimeCalibrationState state;
        state.state = c.state;
        EXPECT_EQ(revalidationOffered(state), c.revalidate);
        EXPECT_EQ(needsAttention(state), c.attention);
    }
}

// The type of `message` decides, not whether it is empty: "" is text and is kept, while a number,
// a null or an absent key gives the standard sentence. The other fields stay absent in each case.
TEST(RevalidationOutcome, UsesTheAnswersMessageOnlyWhenItIsText) {
    const std::string standard = "Suspensão encerrada para esta sessão.";
    struct Case {
        const char* what;
        JSONValue::Object members;
        std::string message;
    };
    const Case cases[] = {
        {"text message", {{"message", JSONValue("Calibração retomada.")}}, "Calibração retomada."},
        {"empty text is text", {{"message", JSONValue("")}}, ""},
        {"no message", {{"ok", JSONValue(true)}}, standard},
        {"number message", {{"message", JSONValue(3)}}, standard},
        {"null message", {{"message", JSONValue(nullptr)}}, standard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TimeCalibrationResponse outcome = revalidationOutcome(RawObject(c.members));
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_FALSE(outcome.source);
        EXPECT_FALSE(outcome.timeCalibration);
        EXPECT_FALSE(outcome.contextEnabled);
        EXPECT_FALSE(outcome.contextBlocked);
    }
}

TEST(TimeCalibrationResponseDecoding, ListsKeepTheEnginesOrder) {
    constexpr const char* full = R"({
      "source": {"id": "cam-norte", "time_calibration": {"latency_s": 1.5, "uncertainty_s": 0.25, "version": 4}},
      "time_calibration": {"state": "active", "latency_s": 1.5, "uncertainty_s": 0.25, "version": 4,
                           "remaining_s": 3600.5},
      "context_enabled": ["stars", "adsb"], "context_blocked": ["satellites"],
      "message": "Calibração declarada."})";
    auto answer = decode<TimeCalibrationResponse>(full);
    ASSERT_TRUE(answer) << answer.error().what();
    EXPECT_EQ(answer->contextEnabled, (std::vector<std::string>{"stars", "adsb"}));
    EXPECT_EQ(answer->contextBlocked, (std::vector<std::string>{"satellites"}));
    EXPECT_EQ(answer->source->timeCalibration->version, 4);
    EXPECT_TRUE(testing::sameJSON(encode(*answer).value(), full));

    // An empty object reads, so no key at the top is required. A list given as plain text fails,
    // and so does a `source` without its `id`.
    EXPECT_TRUE(decode<TimeCalibrationResponse>("{}"));
    EXPECT_FALSE(decode<TimeCalibrationResponse>(R"({"context_blocked":"satellites"})"));
    EXPECT_FALSE(decode<TimeCalibrationResponse>(R"({"source":{"label":"sem id"}})"));
}

} // namespace
} // namespace orvane::records
