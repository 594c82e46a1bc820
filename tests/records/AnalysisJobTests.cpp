// Reading analysis jobs with their deterministic and language-model results.

#include "RecordFixtures.h"
#include "records/AnalysisJob.h"
#include "records/Equality.h"

#include <gtest/gtest.h>

using namespace orvane::records;
using orvane::records::testing::expectFailure;
using orvane::records::testing::expectRoundTrip;

// The helper returns the decoded job, so the checks at the end can reach into nested parts and
// show how particular values are held.
TEST(AnalysisJobRecords, EveryKeyOfAFullJobNamesItsField) {
    const auto job = expectRoundTrip<AnalysisJob>(R"({
        "id": "job_1", "event_id": "evt_1", "state": "done", "use_llm": true,
        "created_at": "2024-05-01T00:00:00Z", "started_at": "2024-05-01T00:00:01Z",
        "finished_at": "2024-05-01T00:00:09Z",
        "result": {
          "deterministic": {"summary": "Trajetória retilínea.",
                            "hypotheses": [{"kind": "aeronave_possivel", "strength": "fraca"}],
                            "similar_reviewed": [{"event_id": "evt_0", "classification": "aeronave",
                                                  "distance": 0.25}],
                            "notes": ["nota"], "no_trajectory": false},
          "llm": {"provider": "local", "model": "m1", "state": "ok", "summary": "Provável avião.",
                  "hypotheses": [{"kind": "aeronave_provavel", "strength": "moderada", "source": "llm"}],
                  "evidence_refs": ["keyframe:edge", {"track_id": "trk_1"}], "uncertainties": ["distância"],
                  "raw_excerpt": "{...}", "images_sent": false, "message": ""}},
        "error": {"code": "none_here", "detail_text": "x"}})");
    // 0.25 is a power of two, so a double holds it exactly and plain equality needs no tolerance.
    EXPECT_EQ(job.result->deterministic->similarReviewed->at(0).distance, 0.25);
    // One reference is a text and the other an object; both count because the list takes free-form
    // elements.
    EXPECT_EQ(job.result->llm->evidenceRefs->size(), 2u);
    // The error stays a free-form value, so its inner key is found under detail_text as sent, not
    // under a converted name.
    EXPECT_NE(job.error->find("detail_text"), nullptr);
    EXPECT_TRUE(isTerminal(job));
}

TEST(AnalysisJobRecords, ErrorsAndMissingIdentity) {
    using Kind = DecodeError::Kind;
    // A null error and a missing one both leave the optional empty, which is why the two jobs must
    // compare equal.
    auto nullError = decode<AnalysisJob>(R"({"id": "j", "error": null})");
    auto noError = decode<AnalysisJob>(R"({"id": "j"})");
    ASSERT_TRUE(nullError.ok() && noError.ok());
    EXPECT_FALSE(nullError->error);
    EXPECT_EQ(*nullError, *noError);

    // An error may also be a bare text instead of an object; shownError then points at that text
    // unchanged.
    auto textError = decode<AnalysisJob>(R"({"id": "j", "error": "sem provedor"})");
    ASSERT_TRUE(textError.ok());
    EXPECT_EQ(*shownError(*textError), JSONValue("sem provedor"));

    // The missing id belongs to the job itself, the root of the document, so the reported path is
    // empty.
    expectFailure<AnalysisJob>(R"({"event_id": "e", "state": "done"})", Kind::missingKey, "");
    // Paths use the field name useLlm, not the key use_llm, and the text "false" is not converted
    // to a boolean.
    expectFailure<AnalysisJob>(R"({"id": "j", "use_llm": "false"})", Kind::wrongType, "useLlm");
    expectFailure<AnalysisJob>(R"({"id": "j", "result": {"llm": {"evidence_refs": {}}}})", Kind::wrongType,
                               "result.llm.evidenceRefs");
    // Free-form elements may be null.
    EXPECT_TRUE(decode<AnalysisJob>(R"({"id": "j", "result": {"llm": {"evidence_refs": [null]}}})").ok());

    // Only the keys that were read are written back.
    auto small = decode<AnalysisJob>(R"({"id": "job_9", "state": "running"})");
    ASSERT_TRUE(small.ok());
    // Both sides are parsed values, so the order of keys does not matter here, but an extra key
    // such as a null result would fail the comparison.
    EXPECT_EQ(*encodeValue(*small), boost::json::parse(R"({"id": "job_9", "state": "running"})"));
}
