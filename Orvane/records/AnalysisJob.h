#pragma once
// The engine's examination of one recorded event: a deterministic analysis that needs no
// language model and, when asked for, the language model's answer beside it.

#include "records/Hypothesis.h"
#include "records/JSONValue.h"

#include <boost/describe/class.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

// A reviewed event of the scene that resembles the analysed one.
struct SimilarReviewed {
    std::optional<std::string> eventId;
    std::optional<std::string> classification;
    std::optional<double> distance;
};
BOOST_DESCRIBE_STRUCT(SimilarReviewed, (), (eventId, classification, distance))

struct DeterministicResult {
    std::optional<std::string> summary;
    std::optional<std::vector<Hypothesis>> hypotheses;
    std::optional<std::vector<SimilarReviewed>> similarReviewed;
    std::optional<std::vector<std::string>> notes;
    std::optional<bool> noTrajectory;
};
BOOST_DESCRIBE_STRUCT(DeterministicResult, (), (summary, hypotheses, similarReviewed, notes, noTrajectory))

struct LLMResult {
    std::optional<std::string> provider;
    std::optional<std::string> model;
    std::optional<std::string> state; // "ok", "skipped", "invalid_json", "timeout", "empty", "error"
    std::optional<std::string> summary;
    std::optional<std::vector<Hypothesis>> hypotheses; // suggestions, never confirmations
    std::optional<std::vector<JSONValue>> evidenceRefs;
    std::optional<std::vector<std::string>> uncertainties;
    std::optional<std::string> rawExcerpt;
    std::optional<bool> imagesSent;
    std::optional<std::string> message;
};
BOOST_DESCRIBE_STRUCT(LLMResult, (),
                      (provider, model, state, summary, hypotheses, evidenceRefs, uncertainties, rawExcerpt,
                       imagesSent, message))

struct AnalysisResult {
    std::optional<DeterministicResult> deterministic;
    std::optional<LLMResult> llm;
};
BOOST_DESCRIBE_STRUCT(AnalysisResult, (), (deterministic, llm))

struct AnalysisJob {
    std::string id;
    std::optional<std::string> eventId;
    std::optional<std::string> state; // "queued", "running", "done", "failed", "cancelled", ...
    std::optional<bool> useLlm;
    std::optional<std::string> createdAt;
    std::optional<std::string> startedAt;
    std::optional<std::string> finishedAt;
    std::optional<AnalysisResult> result;
    std::optional<JSONValue> error; // a JSON null reads as absent
};
BOOST_DESCRIBE_STRUCT(AnalysisJob, (),
                      (id, eventId, state, useLlm, createdAt, startedAt, finishedAt, result, error))

// True exactly when the state is "done", "failed" or "cancelled" (compared exactly).
bool isTerminal(const AnalysisJob& job);

// The language model counts as not used when `useLlm` is false, or when the result's language
// model part says "skipped".
bool languageModelNotUsed(const AnalysisJob& job);

// The language model's hypotheses worth listing beside the event: only from a part whose state is
// "ok" and whose list is not empty.
std::optional<std::vector<Hypothesis>> languageModelHypotheses(const AnalysisJob& job);

// The raw excerpt is shown only when the state is not "ok" and the excerpt is not empty.
std::optional<std::string> shownRawExcerpt(const LLMResult& llm);

// Whether images went to the model with the evidence.
enum class ImagesSent { notStated, sent, textOnly };
ImagesSent imagesSent(const LLMResult& llm);

// The job's error worth showing: present and not the JSON null value.
const JSONValue* shownError(const AnalysisJob& job);

} // namespace orvane::records
