// Analysis jobs: starting one for an event and following it until it ends, and cancelling it.

#include "app-model/AppModel.h"
#include "connection/PathSegment.h"

#include <QPointer>
#include <chrono>

namespace orvane::app {

namespace {

constexpr platform::Duration pollInterval = std::chrono::seconds(1);

bool storedJobIsTerminal(const std::map<std::string, records::AnalysisJob>& jobs,
                         const std::string& eventID) {
    const auto found = jobs.find(eventID);
    return found != jobs.end() && records::isTerminal(found->second);
}

} // namespace

void AppModel::requestAnalysis(const std::string& eventID) {
    // Fixed for this request: a later change of the switch does not reach it.
    const bool useLLM = review.useLLMForAnalysis.peek();
    run("analysis-" + eventID, "Analisar", true,
        [this, eventID, useLLM](GuardedOperation::Client client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);

            platform::Guarded<records::AnalysisJob> requested = co_await platform::awaitGuarded(
                client->requestAnalysis(eventID, useLLM), current, GuardedOperation::toRunner);
            if (!requested) {
                co_return;
            }
            records::AnalysisJob followed = std::move(*requested);
            catalog.jobsByEvent.mutate([&](auto& jobs) { jobs.insert_or_assign(eventID, followed); });
            if (records::isTerminal(followed)) {
                co_await reloadEvent(eventID);
                co_return;
            }
            for (int polls = 0;;) {
                co_await clock_.sleep(pollInterval);
                if (!current.holds()) {
                    co_return;
                }
                // The event stream or a cancel brought the job to its end meanwhile.
                if (storedJobIsTerminal(catalog.jobsByEvent.peek(), eventID)) {
                    co_return;
                }
                // A failed poll changes nothing (it goes to the log); the next one may answer.
                platform::Guarded<records::AnalysisJob> answer =
                    co_await platform::awaitGuarded(client->analysisJob(followed.id), current);
                if (answer.gone()) {
                    co_return;
                }
                if (answer) {

                    catalog.jobsByEvent.mutate([&](auto& jobs) { jobs.insert_or_assign(eventID, *answer); });
                    followed = std::move(*answer);
                }
                ++polls;
                if (records::isTerminal(followed) || polls >= analysisPollLimit) {
                    co_await reloadEvent(eventID);
                    co_return;
                }
            }
        });
}

void AppModel::cancelAnalysis(const std::string& eventID) {
    const auto found = catalog.jobsByEvent.peek().find(eventID);
    if (found == catalog.jobsByEvent.peek().end()) {
        return;
    }
    const std::string jobID = found->second.id;
    run("cancel-" + eventID, "Cancelar análise", true,
        [this, eventID, jobID](GuardedOperation::Client client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            const platform::Guard alive(&lifetime_);
            if (!co_await platform::awaitGuarded(client->cancelAnalysis(jobID), alive,
                                                 GuardedOperation::toRunner)) {
                co_return;
            }
            // The job as it stands after the cancel is an extra: without it the stream tells.
            platform::Guarded<records::AnalysisJob> reread =
                co_await platform::awaitGuarded(client->analysisJob(jobID), current);
            if (!reread) {
                co_return;
            }
            catalog.jobsByEvent.mutate(
                [&](auto& jobs) { jobs.insert_or_assign(eventID, std::move(*reread)); });
        });
}

} // namespace orvane::app
