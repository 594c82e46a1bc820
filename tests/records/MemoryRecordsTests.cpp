// Reading rules and zones, reviewed examples and the scene context.

#include "RecordFixtures.h"
#include "records/Equality.h"
#include "records/Pattern.h"
#include "records/SceneContext.h"
#include "records/SceneReviewItem.h"

#include <gtest/gtest.h>

using namespace orvane::records;
using orvane::records::testing::expectFailure;
using orvane::records::testing::expectRoundTrip;

TEST(MemoryRecords, EveryKeyOfARuleNamesItsFieldAndParamsKeepTheirKeys) {
    const auto pattern = expectRoundTrip<Pattern>(R"({
        "id": "pat_1", "scene_id": "scn_1", "kind": "recurring_blink", "label": "Torre",
        "origin": "human_review", "state": "active",
        "params": {"period_s": 1.5, "periodS": 2.5, "x": 0.25, "y": 0.75, "radius": 0.125,
                   "polygon": [[0.5, 0.5]], "Level": "ignorar"},
        "evidence_event_ids": ["evt_1", "evt_2"], "use_as_context": true,
        "created_at": "2024-05-01T00:00:00Z", "updated_at": "2024-05-02T00:00:00Z",
        "history": [{"at": "2024-05-01T00:00:00Z", "change_kind": "created"}, "renamed"]})");
    ASSERT_TRUE(pattern.params);
    EXPECT_EQ(pattern.params->size(), 7u);
    EXPECT_EQ(patternParam(pattern, "period_s")->numberValue(), 1.5);
    EXPECT_EQ(patternParam(pattern, "periodS")->numberValue(), 2.5);
    // "Level" is not "level": the zone only annotates.
    EXPECT_EQ(zoneLevel(pattern), ZoneLevel::context);
    EXPECT_NE(pattern.history->at(0).find("change_kind"), nullptr);
    EXPECT_TRUE(isUsedAsContext(pattern));
}

TEST(MemoryRecords, ARuleListFailsWhole) {
    using Kind = DecodeError::Kind;
    expectFailure<std::vector<Pattern>>(R"([{"id": "p1"}, {"label": "sem id"}])", Kind::missingKey, "[1]");
    expectFailure<std::vector<Pattern>>(R"([{"id": "p1", "params": [1]}])", Kind::wrongType, "[0].params");
    expectFailure<std::vector<Pattern>>(R"([{"id": "p1", "use_as_context": "true"}])", Kind::wrongType,
                                        "[0].useAsContext");

    auto noState = decode<std::vector<Pattern>>(R"([{"id": "p1", "use_as_context": true}])");
    ASSERT_TRUE(noState.ok());
    EXPECT_TRUE(isUsedAsContext(noState->at(0)));
}

TEST(MemoryRecords, ReviewedExamplesNeedTheirEventAndReview) {
    using Kind = DecodeError::Kind;
    const auto item = expectRoundTrip<SceneReviewItem>(R"({
        "event_id": "evt_1", "event_label": "Luz",
        "features": {"duration_s": 3.5, "mean_speed_px_s": 40.5},
        "review": {"revision": 1, "classification": "aeronave", "use_as_example": true}})");
    EXPECT_EQ(item.review.classification, "aeronave");

    expectFailure<std::vector<SceneReviewItem>>(
        R"([{"event_id": "evt_1", "review": {}}, {"event_id": "evt_2"}])", Kind::missingKey, "[1]");
    expectFailure<SceneReviewItem>(R"({"review": {}})", Kind::missingKey, "");
    expectFailure<SceneReviewItem>(R"({"event_id": "e", "review": null})", Kind::nullValue, "review");

    auto noFeatures = decode<SceneReviewItem>(R"({"event_id": "evt_1", "review": {}})");
    ASSERT_TRUE(noFeatures.ok());
    EXPECT_FALSE(noFeatures->features);

    // Same identity, different values.
    auto other = *noFeatures;
    other.review.note = "revisto";
    EXPECT_EQ(other.eventId, noFeatures->eventId);
    EXPECT_NE(other, *noFeatures);
}

TEST(MemoryRecords, SceneContext) {
    const auto context = expectRoundTrip<SceneContext>(R"({
        "patterns_active": 3, "patterns_review": 1, "reviewed_examples": 12,
        "last_review_at": "2024-05-01T00:00:00Z", "site": {"lat": -23.5},
        "calibration": {"version": 1, "quality": "approximate"}})");
    EXPECT_EQ(context.reviewedExamples, 12);
    auto empty = decode<SceneContext>("{}");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, SceneContext{});
}
