// Endpoints of scene memory and validation runs.

#include "connection/APIClient.h"
#include "connection/JSONBody.h"
#include "connection/PathSegment.h"
#include "records/Pattern.h"
#include "records/RawObject.h"
#include "records/SceneContext.h"
#include "records/SceneReviewItem.h"

namespace orvane::connection {

namespace {

// Reads and changes the patterns, reviews and context of a scene, and lists, reads and starts
// validation runs. Patterns are listed and created under their scene, but changed and forgotten by
// their own identifier alone. Scene and pattern answers go through `decode` and fail as
// `APIError`, while validation answers are read as raw objects and fail with the reader's own
// error.
std::string scenePath(const std::string& sceneID) {
    return "/scenes/" + pathSegment(sceneID);
}
std::string patternPath(const std::string& patternID) {
    return "/patterns/" + pathSegment(patternID);
}

// A view without a copy: `bytes` must outlive it and stay unchanged. The explicit size keeps any
// zero byte inside the text from cutting it short.
std::string_view textOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

QCoro::Task<std::vector<records::Pattern>> APIClient::patterns(std::string sceneID) {
    const std::string path = scenePath(sceneID) + "/patterns";
    const QByteArray bytes = co_await data("GET", path);
    co_return decode<std::vector<records::Pattern>>(bytes);
}

QCoro::Task<records::Pattern> APIClient::createPattern(std::string sceneID, boost::json::object rule) {
    const std::string path = scenePath(sceneID) + "/patterns";
    std::optional<QByteArray> payload = jsonBody(rule);
    QueryItems query;
    const QByteArray bytes = co_await data("POST", path, std::move(query), std::move(payload));
    co_return decode<records::Pattern>(bytes);
}

// `changes` goes out as given, so only the keys the caller put in it reach the engine.
QCoro::Task<records::Pattern> APIClient::patchPattern(std::string patternID, boost::json::object changes) {
    const std::string path = patternPath(patternID);
    std::optional<QByteArray> payload = jsonBody(changes);
    QueryItems query;
    const QByteArray bytes = co_await data("PATCH", path, std::move(query), std::move(payload));
    co_return decode<records::Pattern>(bytes);
}

// Forgetting is a POST to a sub-path, not a DELETE of the pattern, and the answer is not read.
QCoro::Task<void> APIClient::forgetPattern(std::string patternID) {
    const std::string path = patternPath(patternID) + "/forget";
    co_await data("POST", path);
}

QCoro::Task<std::vector<records::SceneReviewItem>> APIClient::sceneReviews(std::string sceneID) {
    const std::string path = scenePath(sceneID) + "/reviews";
    const QByteArray bytes = co_await data("GET", path);
    co_return decode<std::vector<records::SceneReviewItem>>(bytes);
}

QCoro::Task<records::SceneContext> APIClient::sceneContext(std::string sceneID) {
    const std::string path = scenePath(sceneID) + "/context";
    const QByteArray bytes = co_await data("GET", path);
    co_return decode<records::SceneContext>(bytes);
}

QCoro::Task<std::vector<records::RawObject>> APIClient::validationRuns() {
    const QByteArray bytes = co_await data("GET", "/validation/runs");
    // `bytes` is a named local, so the view stays valid for the whole reading. `value()` throws
    // when the reading failed, which keeps a broken answer distinct from an empty list.
    co_return records::readRawObjectList(textOf(bytes)).value();
}

QCoro::Task<records::RawObject> APIClient::validationRun(std::string runID) {
    const std::string path = "/validation/runs/" + pathSegment(runID);
    // `get` rather than `decode`, so that a run is read with the raw decoder, like the answer of
    // `startValidation`.
    co_return co_await get<records::RawObject>(path);
}

QCoro::Task<records::RawObject> APIClient::startValidation(std::string path, bool fast, bool annotate) {
    boost::json::object body;
    // Here `path` is a value in the JSON body, not part of the URL, so it needs no `pathSegment`
    // and may contain "/".
    body["path"] = path;
    body["fast"] = fast;
    body["annotate"] = annotate;
    std::optional<QByteArray> payload = jsonBody(body);
    QueryItems query;
    const QByteArray bytes = co_await data("POST", "/validation/runs", std::move(query), std::move(payload));
    co_return rawDecoder_.decode<records::RawObject>(bytes).value();
}

} // namespace orvane::connection
