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
// the client. `url`, `authHeaders` and the read-only flag may be read from any thread.

#include "connection/APIError.h"
#include "connection/APIRedirectBlocker.h"
#include "connection/EndpointGeneration.h"
#include "connection/EphemeralSession.h"
#include "connection/JSONCoders.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::connection {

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
    // How much of a failed answer's body is read for its error text.
    static constexpr std::int64_t maxErrorBodyBytes = 64 * 1024;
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

    // `bytes` read as T with the snake_case decoder; fails with `APIError` "decode".
    template <class T>
    T decode(const QByteArray& bytes) const {
        records::DecodeResult<T> result = decoder_.decode<T>(bytes);
        if (!result) {
            throw APIError::decodeFailure(describe(result.error()));
        }
        return std::move(result).value();
    }

    // A GET of `path` read as T with the raw decoder; a reading failure is the decoder's own error.
    template <class T>
    QCoro::Task<T> get(std::string path, QueryItems query = {}) {
        const QByteArray bytes = co_await data("GET", std::move(path), std::move(query));
        co_return rawDecoder_.decode<T>(bytes).value();
    }

    // Fetches `path` into `destination` with a cap of `maxBytes` (see `BoundedDownloader`). On a
    // read-only connection a path that may not be read fails with "read_only" before anything is
    // built. A requested `stop` cancels the transfer.
    QCoro::Task<void> download(std::string path, std::filesystem::path destination, std::int64_t maxBytes,
                               std::stop_token stop = {});

private:
    class MemoryReader;

    static std::string describe(const records::DecodeError& error);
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
    SnakeCaseDecoder decoder_;
    RawDecoder rawDecoder_;
    SnakeCaseEncoder encoder_;
};

} // namespace orvane::connection
