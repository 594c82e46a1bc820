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
    const bool useLLM = useLLMForAnalysis.peek();
    QPointer<QObject> alive(&lifetime_);
    run("analysis-" + eventID, "Analisar", true,
        [this, alive, eventID, useLLM](GuardedOperation::Client client) -> QCoro::Task<void> {
            records::AnalysisJob followed = co_await client->requestAnalysis(eventID, useLLM);
            if (!alive || !isCurrent(*client)) {
                co_return;
            }
            jobsByEvent.mutate([&](auto& jobs) { jobs.insert_or_assign(eventID, followed); });
            if (records::isTerminal(followed)) {
                co_await reloadEvent(eventID);
                co_return;
            }
            const std::string path = "/analysis/jobs/" + connection::pathSegment(followed.id);
            for (int polls = 0;;) {
                co_await clock_.sleep(pollInterval);
                if (!alive) {
                    co_return;
                }
                // The event stream or a cancel brought the job to its end meanwhile.
                if (storedJobIsTerminal(jobsByEvent.peek(), eventID)) {
                    co_return;
                }
                if (!isCurrent(*client)) {
                    co_return;
                }
                try {
                    const QByteArray bytes = co_await client->data("GET", path);
                    records::AnalysisJob answer = client->decode<records::AnalysisJob>(bytes);
                    if (!alive) {
                        co_return;
                    }
                    if (isCurrent(*client)) {
                        jobsByEvent.mutate([&](auto& jobs) { jobs.insert_or_assign(eventID, answer); });
                        followed = std::move(answer);
                    }
                } catch (const std::exception&) {
                    // A failed poll changes nothing; the next one may answer.
                    if (!alive) {
                        co_return;
                    }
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
    const auto found = jobsByEvent.peek().find(eventID);
    if (found == jobsByEvent.peek().end()) {
        return;
    }
    const std::string jobID = found->second.id;
    QPointer<QObject> alive(&lifetime_);
    run("cancel-" + eventID, "Cancelar análise", true,
        [this, alive, eventID, jobID](GuardedOperation::Client client) -> QCoro::Task<void> {
            co_await client->cancelAnalysis(jobID);
            std::optional<records::AnalysisJob> reread;
            try {
                reread = co_await client->analysisJob(jobID);
            } catch (const std::exception&) {
                co_return;
            }
            if (!alive || !isCurrent(*client)) {
                co_return;
            }
            jobsByEvent.mutate([&](auto& jobs) { jobs.insert_or_assign(eventID, std::move(*reread)); });
        });
}

} // namespace orvane::app
