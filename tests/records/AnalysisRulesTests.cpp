// What an analysis job's state and results mean to the screens that show them.

#include "RecordFixtures.h"
#include "records/AnalysisJob.h"
#include "records/Equality.h"

#include <gtest/gtest.h>

using namespace orvane::records;
using orvane::records::testing::withID;

namespace {

// Without a state the job gets no result at all, so this helper cannot build a language-model part
// that lacks a state; tests needing one fill in LLMResult themselves.
AnalysisJob jobWithLlm(std::optional<bool> useLlm, std::optional<std::string> llmState) {
    auto job = withID<AnalysisJob>("job_1");
    job.useLlm = useLlm;
    if (llmState) {
        LLMResult llm;
        llm.state = llmState;
        job.result = AnalysisResult{.deterministic = std::nullopt, .llm = llm};
    }
    return job;
}

} // namespace

TEST(AnalysisRules, OnlyDoneFailedAndCancelledAreTerminal) {
    // The match is exact: another case, a surrounding space or the spelling "canceled" leaves the
    // job non-terminal, and so does an absent state.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"done", true},  {"failed", true}, {"cancelled", true}, {"queued", false},   {"running", false},
        {"Done", false}, {" done", false}, {"done ", false},    {"canceled", false}, {std::nullopt, false},
    };
    for (const auto& [state, terminal] : cases) {
        auto job = withID<AnalysisJob>("job_1");
        job.state = state;
        // The state is printed on failure because the loop would otherwise not tell which case
        // broke.
        EXPECT_EQ(isTerminal(job), terminal) << state.value_or("(absent)");
    }
}

TEST(AnalysisRules, LanguageModelNotUsed) {
    struct Case {
        std::optional<bool> useLlm;
        std::optional<std::string> llmState;
        bool notUsed;
    };
    // Either sign is enough: use_llm false wins even over the state "ok", and the state "skipped"
    // wins even over use_llm true. With neither present the answer is false, so missing
    // information is not taken as "not used".
    const Case cases[] = {
        {false, "ok", true},
        {false, std::nullopt, true},
        {std::nullopt, "skipped", true},
        {true, "skipped", true},
        {true, "ok", false},
        {std::nullopt, std::nullopt, false},
        {true, "timeout", false},
        {std::nullopt, "Skipped", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(languageModelNotUsed(jobWithLlm(c.useLlm, c.llmState)), c.notUsed);
}

TEST(AnalysisRules, LanguageModelHypothesesNeedAnOkPartWithSome) {
    Hypothesis h;
    h.kind = "satelite_possivel";
    auto job = jobWithLlm(true, "ok");
    // The part is "ok" but has no list yet. An absent list and an empty one both give nullopt, so
    // a caller that gets a value can rely on at least one hypothesis.
    EXPECT_EQ(languageModelHypotheses(job), std::nullopt);
    job.result->llm->hypotheses = std::vector<Hypothesis>{};
    EXPECT_EQ(languageModelHypotheses(job), std::nullopt);
    job.result->llm->hypotheses = std::vector<Hypothesis>{h};
    EXPECT_EQ(languageModelHypotheses(job), std::vector<Hypothesis>{h});
    // The list still holds h; only the state changes, which shows that hypotheses from a part that
    // is not "ok" are withheld.
    job.result->llm->state = "error";
    EXPECT_EQ(languageModelHypotheses(job), std::nullopt);
    // A job with no result at all must be accepted too, not dereferenced.
    EXPECT_EQ(languageModelHypotheses(withID<AnalysisJob>("j")), std::nullopt);
}

TEST(AnalysisRules, RawExcerptImagesAndError) {
    struct Case {
        std::optional<std::string> state;
        std::optional<std::string> excerpt;
        std::optional<std::string> shown;
    };
    // A non-empty excerpt is shown unless the state is "ok". An absent state counts as not ok, so
    // "x" is shown, while "{fine}" is held back.
    const Case cases[] = {
        {"invalid_json", "{oops", "{oops"}, {"ok", "{fine}", std::nullopt},          {std::nullopt, "x", "x"},
        {"timeout", "", std::nullopt},      {"timeout", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        LLMResult llm;
        llm.state = c.state;
        llm.rawExcerpt = c.excerpt;
        EXPECT_EQ(shownRawExcerpt(llm), c.shown);
    }

    LLMResult llm;
    // The flag has three outcomes, so an absent value must not be folded into false: that would
    // claim text only where nothing was stated.
    EXPECT_EQ(imagesSent(llm), ImagesSent::notStated);
    llm.imagesSent = true;
    EXPECT_EQ(imagesSent(llm), ImagesSent::sent);
    llm.imagesSent = false;
    EXPECT_EQ(imagesSent(llm), ImagesSent::textOnly);

    auto job = withID<AnalysisJob>("job_1");
    EXPECT_EQ(shownError(job), nullptr);
    // The optional is now present but holds a default JSONValue; shownError treats it like an
    // absent error and returns a null pointer.
    job.error = JSONValue();
    EXPECT_EQ(shownError(job), nullptr);
    job.error = JSONValue("sem provedor");
    // The pointer is checked with ASSERT because the next line dereferences it.
    ASSERT_NE(shownError(job), nullptr);
    EXPECT_EQ(*shownError(job), JSONValue("sem provedor"));
}
