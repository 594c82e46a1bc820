/*
 * Reads a job's optional fields for display; an absent state equals no string, so such a job is
 * not terminal.
 */
#include "records/AnalysisJob.h"

namespace orvane::records {

bool isTerminal(const AnalysisJob& job) {
    return job.state == "done" || job.state == "failed" || job.state == "cancelled";
}

bool languageModelNotUsed(const AnalysisJob& job) {
    // An absent `useLlm` does not equal false, so the decision then falls to the result.
    if (job.useLlm == false)
        return true;
    return job.result && job.result->llm && job.result->llm->state == "skipped";
}

std::optional<std::vector<Hypothesis>> languageModelHypotheses(const AnalysisJob& job) {
    if (!job.result || !job.result->llm)
        return std::nullopt;
    const LLMResult& llm = *job.result->llm;
    if (llm.state != "ok" || !llm.hypotheses || llm.hypotheses->empty())
        return std::nullopt;
    return llm.hypotheses;
}

std::optional<std::string> shownRawExcerpt(const LLMResult& llm) {
    // Here an absent state counts as not "ok", so the excerpt is still returned.
    if (llm.state == "ok" || !llm.rawExcerpt || llm.rawExcerpt->empty())
        return std::nullopt;
    return llm.rawExcerpt;
}

ImagesSent imagesSent(const LLMResult& llm) {
    if (!llm.imagesSent)
        return ImagesSent::notStated;
    return *llm.imagesSent ? ImagesSent::sent : ImagesSent::textOnly;
}

const JSONValue* shownError(const AnalysisJob& job) {
    if (!job.error || job.error->isNull())
        return nullptr;
    // Points into `job`, so it must not outlive the job or a change to its error.
    return &*job.error;
}

} // namespace orvane::records
