/*
 * Maps two recording requests onto an `APIClient`, which does the sending, decoding and saving; no
 * state is kept here.
 */
#include "connection/ContinuousRecordings.h"

#include "connection/PathSegment.h"

namespace orvane::connection {

QCoro::Task<records::ContinuousPage> continuousSegments(APIClient& client, std::string sourceID) {
    QueryItems query;
    if (!sourceID.empty()) {
        query.push_back(QueryItem{"source_id", std::move(sourceID)});
    }
    // The query may be empty, which asks for the segments of all cameras.
    const QByteArray bytes = co_await client.data("GET", "/recordings", std::move(query));
    co_return client.decode<records::ContinuousPage>(bytes);
}

QCoro::Task<void> downloadContinuousSegment(APIClient& client, std::string segmentID,
                                            std::filesystem::path destination, std::stop_token stop) {
    // Built before the download starts, so an unusable ID throws with nothing requested or
    // written.
    const std::string path = "/recordings/" + pathSegment(segmentID) + "/video";
    co_await client.download(path, std::move(destination), continuousSegmentCap, std::move(stop));
}

} // namespace orvane::connection
