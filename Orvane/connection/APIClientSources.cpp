// Endpoints of sources, cameras, scenes and calibration.

#include "connection/APIClient.h"
#include "connection/JSONBody.h"
#include "connection/PathSegment.h"
#include "records/CalibrationReview.h"
#include "records/CameraDiscovery.h"
#include "records/CameraList.h"
#include "records/ProbeResult.h"
#include "records/RawObject.h"
#include "records/Scene.h"
#include "records/SceneRegion.h"
#include "records/Source.h"
#include "records/TimeCalibration.h"

#include <cmath>

namespace orvane::connection {

namespace {

// Goes through `pathSegment` so that the ID stays one segment of the path: a slash inside it
// cannot add a level. An ID that cannot stand as a segment, such as "" or "..", throws here,
// before the caller has sent a request.
std::string sourcePath(const std::string& sourceID) {
    return "/sources/" + pathSegment(sourceID);
}
// Scenes are addressed from the root, not beneath their source, so the calls built on this path
// need the scene's ID alone.
std::string sourceScenePath(const std::string& sceneID) {
    return "/scenes/" + pathSegment(sceneID);
}

} // namespace

// The parameters are taken by value because this is a coroutine: its frame must own them across
// the suspension at `co_await`, where a reference to the caller's temporary could dangle.
// `changes` becomes the request body as given, and the returned source is read from the engine's
// answer, not merged from `changes` here.
QCoro::Task<records::Source> APIClient::patchSource(std::string sourceID, boost::json::object changes) {
    const std::string path = sourcePath(sourceID);
    std::optional<QByteArray> payload = jsonBody(changes);
    QueryItems query;
    const QByteArray bytes = co_await data("PATCH", path, std::move(query), std::move(payload));
    co_return decode<records::Source>(bytes);
}

QCoro::Task<void> APIClient::activateSource(std::string sourceID, std::string replayMode,
                                            double startOffsetS) {
    const std::string path = sourcePath(sourceID) + "/activate";
    boost::json::object body;
    body["replay_mode"] = replayMode;
    // The offset is sent only when it is above zero: 12.5 adds "start_offset_s", while 0, a
    // negative number and NaN (for which the comparison is false) leave the key out of the body.
    if (startOffsetS > 0) {
        body["start_offset_s"] = startOffsetS;
    }
    std::optional<QByteArray> payload = jsonBody(body);
    QueryItems query;
    co_await data("POST", path, std::move(query), std::move(payload));
}

// Returns what the engine answers with, not an echo of `body`. The delete call below decodes the
// same record type, so a caller can treat the state after either call alike.
QCoro::Task<records::TimeCalibrationResponse> APIClient::putTimeCalibration(std::string sourceID,
                                                                            boost::json::object body) {
    const std::string path = sourcePath(sourceID) + "/time-calibration";
    std::optional<QByteArray> payload = jsonBody(body);
    QueryItems query;
    const QByteArray bytes = co_await data("PUT", path, std::move(query), std::move(payload));
    co_return decode<records::TimeCalibrationResponse>(bytes);
}

// Unlike `deleteSource`, this reads the answer: removing the calibration still yields a response
// record for the caller to show or store.
QCoro::Task<records::TimeCalibrationResponse> APIClient::deleteTimeCalibration(std::string sourceID) {
    const std::string path = sourcePath(sourceID) + "/time-calibration";
    const QByteArray bytes = co_await data("DELETE", path);
    co_return decode<records::TimeCalibrationResponse>(bytes);
}

QCoro::Task<records::RawObject> APIClient::revalidateTimeCalibration(std::string sourceID) {
    const std::string path = sourcePath(sourceID) + "/time-calibration/revalidate";
    // The call has no arguments to pass, yet the payload is an empty JSON object and not an absent
    // body. The two differ for `data`, which receives a filled optional here.
    std::optional<QByteArray> payload = QByteArray("{}");
    QueryItems query;
    const QByteArray bytes = co_await data("POST", path, std::move(query), std::move(payload));
    // Decodes with `rawDecoder_` directly instead of the client's `decode` helper, because the
    // result is kept as a raw object and not as a typed calibration record.
    co_return rawDecoder_.decode<records::RawObject>(bytes).value();
}

// "cameras" is a fixed word in the place where `sourcePath` puts an ID. It is a literal, so it
// needs no `pathSegment`.
QCoro::Task<records::CameraList> APIClient::cameras() {
    const QByteArray bytes = co_await data("GET", "/sources/cameras");
    co_return decode<records::CameraList>(bytes);
}

// The answer's bytes are dropped: returning without an exception is the only sign of success. The
// path is built before `data` is entered, so an invalid ID throws with nothing deleted.
QCoro::Task<void> APIClient::deleteSource(std::string sourceID) {
    co_await data("DELETE", sourcePath(sourceID));
}

// The path holds no source ID: all that describes what to probe must be in `body`, which is passed
// on as given.
QCoro::Task<records::ProbeResult> APIClient::probe(boost::json::object body) {
    std::optional<QByteArray> payload = jsonBody(body);
    QueryItems query;
    const QByteArray bytes = co_await data("POST", "/sources/probe", std::move(query), std::move(payload));
    co_return decode<records::ProbeResult>(bytes);
}

QCoro::Task<records::DiscoveryResult> APIClient::discoverCameras() {
    // An empty JSON object again, as in `revalidateTimeCalibration`: the POST carries a body
    // although there is nothing to configure.
    std::optional<QByteArray> payload = QByteArray("{}");
    QueryItems query;
    const QByteArray bytes = co_await data("POST", "/sources/discover", std::move(query), std::move(payload));
    co_return decode<records::DiscoveryResult>(bytes);
}

// Shares its path with `newScene`; only the method tells them apart. GET decodes a whole list and
// POST decodes the one scene it made.
QCoro::Task<std::vector<records::Scene>> APIClient::scenes(std::string sourceID) {
    const std::string path = sourcePath(sourceID) + "/scenes";
    const QByteArray bytes = co_await data("GET", path);
    co_return decode<std::vector<records::Scene>>(bytes);
}

QCoro::Task<records::Scene> APIClient::newScene(std::string sourceID, std::string label) {
    const std::string path = sourcePath(sourceID) + "/scenes";
    boost::json::object body;
    body["label"] = label;
    std::optional<QByteArray> payload = jsonBody(body);
    QueryItems query;
    const QByteArray bytes = co_await data("POST", path, std::move(query), std::move(payload));
    co_return decode<records::Scene>(bytes);
}

// Takes the source's ID but answers with a scene. `calibrationReview` and `putRegions` work on a
// scene's ID instead, so the two kinds of ID must not be swapped: both are plain strings and the
// compiler cannot tell.
QCoro::Task<records::Scene> APIClient::newCalibration(std::string sourceID, boost::json::object values) {
    const std::string path = sourcePath(sourceID) + "/calibration";
    std::optional<QByteArray> payload = jsonBody(values);
    QueryItems query;
    const QByteArray bytes = co_await data("POST", path, std::move(query), std::move(payload));
    co_return decode<records::Scene>(bytes);
}

QCoro::Task<records::Scene> APIClient::scene(std::string sceneID) {
    const std::string path = sourceScenePath(sceneID);
    const QByteArray bytes = co_await data("GET", path);
    co_return decode<records::Scene>(bytes);
}

// Sends the full vector in one PUT, wrapped in `RegionsBody`, so the caller passes the complete
// set it wants and not just the changed regions. An empty vector still makes a request with a
// body.
QCoro::Task<records::Scene> APIClient::putRegions(std::string sceneID,
                                                  std::vector<records::SceneRegion> regions) {
    const std::string path = sourceScenePath(sceneID) + "/regions";
    records::RegionsBody body;
    body.regions = std::move(regions);
    // The regions are typed records, so `encoder_` writes them; `jsonBody` serves the calls that
    // build a `boost::json::object` by hand.
    const std::string text = encoder_.encode(body).value();
    // Copies the text with its explicit length into a buffer the payload owns. The cast is needed
    // because `size()` is unsigned and Qt's sizes are signed.
    std::optional<QByteArray> payload = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    QueryItems query;
    const QByteArray bytes = co_await data("PUT", path, std::move(query), std::move(payload));
    co_return decode<records::Scene>(bytes);
}

// Posts the review under the scene's own path and decodes a separate result type, not the `Scene`
// that `putRegions` returns.
QCoro::Task<records::CalibrationReviewResult> APIClient::calibrationReview(std::string sceneID,
                                                                           boost::json::object body) {
    const std::string path = sourceScenePath(sceneID) + "/calibration-review";
    std::optional<QByteArray> payload = jsonBody(body);
    QueryItems query;
    const QByteArray bytes = co_await data("POST", path, std::move(query), std::move(payload));
    co_return decode<records::CalibrationReviewResult>(bytes);
}

} // namespace orvane::connection
