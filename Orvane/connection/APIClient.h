#pragma once
// The HTTP client of one engine connection. Every call the application makes to an engine's API
// goes through one instance: an endpoint operation names a method, a path, query items and a body,
// hands them to `data` and turns the answer into a record with `decode` or `get`.
//
// A client is bound for its whole life to one base URL (the profile's origin and "/api/v1", or a
// gateway's ".../peers/<id>/proxy"), one optional bearer token and one `EndpointGeneration`. It
// never retries, keeps nothing between calls, refuses every redirect while it carries a token, and on
// a read-only connection lets only the whitelisted GET paths out.
//
// Lives on the main thread; its calls are coroutines that must be awaited while the owner still holds
// the client. `url`, `authHeaders`, `downloadRequest` and the read-only flag may be read from any thread.

#include "connection/APIError.h"
#include "connection/APIRedirectBlocker.h"
#include "connection/EndpointGeneration.h"
#include "connection/EphemeralSession.h"
#include "connection/JSONCoders.h"
#include "platform/Clock.h"
#include "records/Declarations.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QUrl>
#include <atomic>
#include <boost/json/object.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::connection {

class BoundedDownloader;

struct QueryItem {
    std::string name;
    std::optional<std::string> value;
};
using QueryItems = std::vector<QueryItem>;
using HeaderMap = std::map<std::string, std::string>;

class APIClient final {
public:
    // 60 s without data (the request's own time-out), 600 s for the whole exchange.
    static constexpr TransferLimits limits{std::chrono::seconds(60), std::chrono::seconds(600)};
    // The largest answer body held in memory; media go through `download` instead.
    static constexpr std::int64_t maxAnswerBytes = 100'000'000;
    // How much of a failed answer's body is read for its error text: enough for any real error
    // answer, whose code and message must survive, however long its details are.
    static constexpr std::int64_t maxErrorBodyBytes = 1024 * 1024;
    // What a path refused on a read-only connection is replaced with in `url`.
    static constexpr std::string_view refusedPath = "/invalid_path";

    // An empty token is kept as none.
    APIClient(QUrl baseURL, std::optional<std::string> token, EndpointGeneration generation, bool readOnly,
              platform::Clock& clock = platform::Clock::system());
    ~APIClient();
    APIClient(const APIClient&) = delete;
    APIClient& operator=(const APIClient&) = delete;

    const QUrl& baseURL() const { return baseURL_; }
    const std::optional<std::string>& token() const { return token_; }
    const EndpointGeneration& generation() const { return generation_; }
    bool isReadOnly() const { return isReadOnly_.load(std::memory_order_acquire); }
    const SnakeCaseDecoder& decoder() const { return decoder_; }
    const RawDecoder& rawDecoder() const { return rawDecoder_; }
    const SnakeCaseEncoder& encoder() const { return encoder_; }

    // "Authorization: Bearer <token>" with a token, nothing without one.
    HeaderMap authHeaders() const;

    // The URL of `path` (with or without its leading "/") under the base URL, with the query items in
    // order and no "?" when there are none. On a read-only connection a path that may not be read
    // becomes "/invalid_path", so no request built from it can address it. Percent-escapes already
    // in `path` are kept; other characters a path cannot hold are escaped.
    QUrl url(std::string_view path, const QueryItems& query = {}) const;

    // One exchange: the body of a 2xx answer (possibly empty). Headers go out in this order, a later
    // one replacing an earlier one of the same name: "Accept: application/json", `authHeaders`,
    // `headers`, then "Content-Type: application/json" when there is a body (an empty one too).
    // Fails with `APIError` (read-only refusal before anything is sent, refused redirect, status
    // outside 2xx, a body over `maxAnswerBytes`) or `TransportError` (no answer).
    QCoro::Task<QByteArray> data(std::string method, std::string path, QueryItems query = {},
                                 std::optional<QByteArray> body = std::nullopt, HeaderMap headers = {});

    // Ends every call and download of this client under way with `TransportError::cancelled()`, at
    // once (see `EphemeralSession::cancelAll`). For an owner that goes while its calls wait.
    void cancelAll();

    // `bytes` read as T with the snake_case decoder; fails with `APIError` "decode".
    template <class T>
    T decode(const QByteArray& bytes) const {
        records::DecodeResult<T> result = decoder_.decode<T>(bytes);
        if (!result) {
            throw APIError::decodeFailure(describe(result.error()));
        }
        return std::move(result).value();
    }

    // The operator's words for why an answer could not be read: the failing place for a missing or
    // mistyped value, a short Portuguese sentence for a text that is not JSON (the reader's own
    // description goes to the log).
    static std::string describe(const records::DecodeError& error);

    // A GET of `path` read as T with the raw decoder; a reading failure is the decoder's own error.
    template <class T>
    QCoro::Task<T> get(std::string path, QueryItems query = {}) {
        const QByteArray bytes = co_await data("GET", std::move(path), std::move(query));
        co_return rawDecoder_.decode<T>(bytes).value();
    }

    // Fetches `path` into `destination` with a cap of `maxBytes` (see `BoundedDownloader`). On a
    // read-only connection a path that may not be read fails with "read_only" before anything is
    // built. A requested `stop` cancels the transfer; `received`, when given, counts the bytes in.
    QCoro::Task<void> download(std::string path, std::filesystem::path destination, std::int64_t maxBytes,
                               std::stop_token stop = {},
                               std::shared_ptr<std::atomic<std::int64_t>> received = nullptr);

    // The request `download` sends for `path`, for a transfer another thread makes with the same
    // download rules. On a read-only connection a path that may not be read fails with "read_only".
    QNetworkRequest downloadRequest(std::string_view path) const;
    // Requested by `cancelAll`: transfers of this client's requests made on other threads stop with it.
    std::stop_token cancellation() const { return cancellation_.get_token(); }

    // The endpoints. Identifiers go into the path as one percent-encoded segment each (an empty, "."
    // or ".." identifier fails with "invalid_path_segment" before anything is sent). Caller maps are
    // sent as they are, keys unchanged; typed bodies are written with snake_case keys. Every failure
    // of `data` passes on; an answer that does not decode fails with "decode" unless said otherwise.

    // Health, identity, sharing, state, settings and providers.
    QCoro::Task<records::Health> health();
    // Switches the client to read-only for good when the identity says the key only reads.
    QCoro::Task<records::ProcessorIdentity> processor();
    // Proves that the engine is the one the profile was paired with (409 "identity_mismatch") and
    // that the key may administer it (403 "administrator_required"), then that it lists its shares.
    QCoro::Task<void> verifySharingAdministrator(std::string expectedProcessorID);
    QCoro::Task<records::ServerShare> createShare(std::string name);
    QCoro::Task<records::LinkedProcessor> createPeer(std::string name, std::string url, std::string token);
    // The read keys the engine has issued (GET "/shares"), revoking one and removing a linked server
    // (DELETE "/shares/<id>", "/peers/<id>"; the answers are not read).
    QCoro::Task<records::ServerShares> shares();
    QCoro::Task<void> revokeShare(std::string shareID);
    QCoro::Task<void> removePeer(std::string peerID);
    QCoro::Task<records::EngineState> state();
    QCoro::Task<records::EngineSettings> settings();
    QCoro::Task<records::EngineSettings> updateSettings(records::SettingsPatch patch);
    QCoro::Task<records::ProvidersResponse> providers();
    // Asks for a confirmation first and sends it with the PUT when one comes; an answer without
    // configuration and status is replaced by a fresh read of the providers.
    QCoro::Task<records::ProvidersResponse> updateProvider(records::ProviderConfig config);

    // Sources, cameras, scenes and calibration.
    QCoro::Task<records::Source> patchSource(std::string sourceID, boost::json::object changes);
    // Sends "start_offset_s" only for an offset above 0; the answer is not read.
    QCoro::Task<void> activateSource(std::string sourceID, std::string replayMode, double startOffsetS);
    QCoro::Task<records::TimeCalibrationResponse> putTimeCalibration(std::string sourceID,
                                                                     boost::json::object body);
    QCoro::Task<records::TimeCalibrationResponse> deleteTimeCalibration(std::string sourceID);
    // The answer is read as an untyped object; one that is not JSON fails with the reader's error.
    QCoro::Task<records::RawObject> revalidateTimeCalibration(std::string sourceID);
    QCoro::Task<records::CameraList> cameras();
    // The answer is not read.
    QCoro::Task<void> deleteSource(std::string sourceID);
    // POST "/sources/probe" with the body as it is.
    QCoro::Task<records::ProbeResult> probe(boost::json::object body);
    // POST "/sources/discover" with an empty object.
    QCoro::Task<records::DiscoveryResult> discoverCameras();
    QCoro::Task<std::vector<records::Scene>> scenes(std::string sourceID);
    QCoro::Task<records::Scene> newScene(std::string sourceID, std::string label);
    QCoro::Task<records::Scene> newCalibration(std::string sourceID, boost::json::object values);
    QCoro::Task<records::Scene> scene(std::string sceneID);
    QCoro::Task<records::Scene> putRegions(std::string sceneID, std::vector<records::SceneRegion> regions);
    QCoro::Task<records::CalibrationReviewResult> calibrationReview(std::string sceneID,
                                                                    boost::json::object body);

    // Events, reviews and analysis.
    // Query items "limit", "offset", "order" ("desc") and, when a source is given, "source_id".
    QCoro::Task<records::EventsPage> events(std::optional<std::string> sourceID, std::int64_t limit,
                                            std::int64_t offset);
    QCoro::Task<records::Event> event(std::string eventID);
    QCoro::Task<void> protectEvent(std::string eventID, bool protect);
    QCoro::Task<std::vector<records::Track>> eventTracks(std::string eventID);
    // How the event's clip relates to its measurements.
    QCoro::Task<records::ReplayMetadata> eventReplay(std::string eventID);
    QCoro::Task<std::vector<records::ReviewRevision>> reviews(std::string eventID);
    QCoro::Task<void> revertReview(std::string eventID, std::int64_t revision);
    // The whole event: the answer itself when it reads as one, else the event fetched again with the
    // answer as its context. An answer that is neither fails with the reader's own error.
    QCoro::Task<records::Event> queryContext(std::string eventID);
    QCoro::Task<records::AnalysisJob> requestAnalysis(std::string eventID, bool useLLM);
    QCoro::Task<records::AnalysisJob> analysisJob(std::string jobID);
    QCoro::Task<void> cancelAnalysis(std::string jobID);

    // Scene memory and validation runs.
    QCoro::Task<std::vector<records::Pattern>> patterns(std::string sceneID);
    QCoro::Task<records::Pattern> createPattern(std::string sceneID, boost::json::object rule);
    QCoro::Task<records::Pattern> patchPattern(std::string patternID, boost::json::object changes);
    QCoro::Task<void> forgetPattern(std::string patternID);
    QCoro::Task<std::vector<records::SceneReviewItem>> sceneReviews(std::string sceneID);
    QCoro::Task<records::SceneContext> sceneContext(std::string sceneID);
    // An array of objects, or the "items" or "runs" array of an object; other JSON gives an empty
    // list. An answer that is not JSON fails with the reader's own error: it is no empty list.
    QCoro::Task<std::vector<records::RawObject>> validationRuns();
    QCoro::Task<records::RawObject> validationRun(std::string runID);
    QCoro::Task<records::RawObject> startValidation(std::string path, bool fast, bool annotate);

private:
    class MemoryReader;

    // The confirmation for a change of provider, or nothing when none could be had.
    QCoro::Task<std::optional<std::string>> providerConfirmation();
    // Whether a read-only connection may send `method` to `path`, checked on the path as given and on
    // the path as it is composed into the URL.
    bool permits(std::string_view method, std::string_view path) const;
    QUrl compose(std::string_view path, const QueryItems& query) const;
    void markReadOnly() { isReadOnly_.store(true, std::memory_order_release); }

    const QUrl baseURL_;
    const std::optional<std::string> token_;
    const EndpointGeneration generation_;
    std::atomic<bool> isReadOnly_;
    platform::Clock& clock_;
    APIRedirectBlocker redirectBlocker_;
    std::unique_ptr<EphemeralSession> session_;
    // The downloads under way.
    std::set<BoundedDownloader*> downloads_;
    std::stop_source cancellation_;
    SnakeCaseDecoder decoder_;
    RawDecoder rawDecoder_;
    SnakeCaseEncoder encoder_;
};

} // namespace orvane::connection
