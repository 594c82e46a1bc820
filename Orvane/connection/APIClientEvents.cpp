// Endpoints of events, reviews and analysis.

#include "connection/APIClient.h"
#include "connection/JSONBody.h"
#include "connection/PathSegment.h"
#include "records/AnalysisJob.h"
#include "records/Event.h"
#include "records/EventsPage.h"
#include "records/ReplayMetadata.h"
#include "records/ReviewRevision.h"
#include "records/Track.h"

namespace orvane::connection {

namespace {

// Turns operations on events, their reviews and their analysis jobs into single exchanges through
// `data`. Where an identifier is part of the path, the path is built first, so a refused
// identifier throws before anything is sent. Answers that matter go through `decode`; the methods
// returning nothing drop the body, yet still fail when `data` does. An analysis starts from an
// event, but the resulting job is then read and cancelled by its own identifier.
std::string eventPath(const std::string& eventID) {
    return "/events/" + pathSegment(eventID);
}
std::string jobPath(const std::string& jobID) {
    return "/analysis/jobs/" + pathSegment(jobID);
}

} // namespace

// Only a missing `sourceID` drops the filter: an empty string still goes out as "source_id" with
// an empty value. `limit` and `offset` are not range-checked here; 50 and 100 give limit=50,
// offset=100, order=desc.
QCoro::Task<records::EventsPage> APIClient::events(std::optional<std::string> sourceID, std::int64_t limit,
                                                   std::int64_t offset) {
    QueryItems query;
    query.push_back(QueryItem{"limit", std::to_string(limit)});
    query.push_back(QueryItem{"offset", std::to_string(offset)});
    query.push_back(QueryItem{"order", "desc"});
    if (sourceID) {
        query.push_back(QueryItem{"source_id", *sourceID});
    }
    const QByteArray bytes = co_await data("GET", "/events", std::move(query));
    co_return decode<records::EventsPage>(bytes);
}

QCoro::Task<records::Event> APIClient::event(std::string eventID) {
    const std::string path = eventPath(eventID);
    const QByteArray bytes = co_await data("GET", path);
    co_return decode<records::Event>(bytes);
}

// One endpoint both sets and clears the protection, so false must be sent explicitly in the body.
QCoro::Task<void> APIClient::protectEvent(std::string eventID, bool protect) {
    const std::string path = eventPath(eventID) + "/protect";
    boost::json::object body;
    body["protected"] = protect;
    std::optional<QByteArray> payload = jsonBody(body);
    // Left empty: it only fills the query position that precedes the body in `data`.
    QueryItems query;
    co_await data("POST", path, std::move(query), std::move(payload));
}

QCoro::Task<std::vector<records::Track>> APIClient::eventTracks(std::string eventID) {
    const std::string path = eventPath(eventID) + "/tracks";
    const QByteArray bytes = co_await data("GET", path);
    co_return decode<std::vector<records::Track>>(bytes);
}

QCoro::Task<records::ReplayMetadata> APIClient::eventReplay(std::string eventID) {
    const std::string path = eventPath(eventID) + "/replay";
    const QByteArray bytes = co_await data("GET", path);
    co_return decode<records::ReplayMetadata>(bytes);
}

QCoro::Task<std::vector<records::ReviewRevision>> APIClient::reviews(std::string eventID) {
    const std::string path = eventPath(eventID) + "/reviews";
    const QByteArray bytes = co_await data("GET", path);
    co_return decode<std::vector<records::ReviewRevision>>(bytes);
}

QCoro::Task<void> APIClient::revertReview(std::string eventID, std::int64_t revision) {
    // The revision needs no `pathSegment`, since a decimal integer holds no character to escape:
    // event "e1" and revision 3 give "/events/e1/reviews/3/revert".
    const std::string path = eventPath(eventID) + "/reviews/" + std::to_string(revision) + "/revert";
    co_await data("POST", path);
}

QCoro::Task<records::Event> APIClient::queryContext(std::string eventID) {
    const std::string path = eventPath(eventID) + "/context";
    const QByteArray bytes = co_await data("POST", path);
    // Uses `decoder_` directly because `decode` would throw on a mismatch, and here a mismatch
    // only means trying the second shape.
    records::DecodeResult<records::Event> asEvent = decoder_.decode<records::Event>(bytes);
    if (asEvent) {
        co_return std::move(asEvent).value();
    }
    records::DecodeResult<records::EventContext> asContext = decoder_.decode<records::EventContext>(bytes);
    if (!asContext) {
        // This is the error of the context reading; the one from the event reading is dropped.
        throw asContext.error();
    }
    // A second exchange, so it can fail after the POST has already succeeded.
    records::Event refreshed = co_await event(eventID);
    // Replaces whatever context the fetched event carried with the one just answered.
    refreshed.context = std::move(asContext).value();
    co_return refreshed;
}

QCoro::Task<records::AnalysisJob> APIClient::requestAnalysis(std::string eventID, bool useLLM) {
    const std::string path = eventPath(eventID) + "/analysis";
    boost::json::object body;
    body["use_llm"] = useLLM;
    std::optional<QByteArray> payload = jsonBody(body);
    QueryItems query;
    const QByteArray bytes = co_await data("POST", path, std::move(query), std::move(payload));
    co_return decode<records::AnalysisJob>(bytes);
}

// Reads the job once and does not wait for it to finish; a caller following its progress has to
// call again.
QCoro::Task<records::AnalysisJob> APIClient::analysisJob(std::string jobID) {
    const std::string path = jobPath(jobID);
    const QByteArray bytes = co_await data("GET", path);
    co_return decode<records::AnalysisJob>(bytes);
}

QCoro::Task<void> APIClient::cancelAnalysis(std::string jobID) {
    const std::string path = jobPath(jobID) + "/cancel";
    co_await data("POST", path);
}

} // namespace orvane::connection
