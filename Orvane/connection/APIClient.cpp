#include "connection/APIClient.h"

#include "connection/APIErrorBody.h"
#include "connection/BoundedDownloader.h"
#include "connection/GatewayRequestPolicy.h"
#include "connection/TextBytes.h"
#include "connection/UnderWayListing.h"
#include "platform/SystemLog.h"

#include <QNetworkRequest>

namespace orvane::connection {

namespace {

constexpr qsizetype quotedBodyBytes = 200;

QByteArray toBytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Query names and values escaped so that the engine reads them back exactly ("+" included).
QByteArray encodeQueryPart(const std::string& text) {
    return QUrl::toPercentEncoding(QString::fromStdString(text));
}

// Text that begins, after blanks, with a tag: an HTML or XML page rather than an engine's words.
bool isMarkup(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '<';
}

const platform::SystemLog& decodeLog() {
    static const platform::SystemLog log("app.orvane", "api");
    return log;
}

bool isStatusIn(const AnswerHead& head, int low, int high) {
    return head.isHttp && head.status >= low && head.status <= high;
}

} // namespace

// Keeps the body of the final answer in memory: a 2xx body up to `maxAnswerBytes` (more fails the
// call), an error body up to `maxErrorBodyBytes` (the rest is not needed for the error text), the
// body of a redirect not at all.
class APIClient::MemoryReader final : public AnswerReader {
public:
    bool begin(const AnswerHead& head) override {
        if (isStatusIn(head, 300, 399)) {
            return false;
        }
        oversizeFails_ = isStatusIn(head, 200, 299);
        limit_ = oversizeFails_ ? maxAnswerBytes : maxErrorBodyBytes;
        if (oversizeFails_ && head.announcedLength > limit_) {
            overLimit = true;
            return false;
        }
        return true;
    }

    bool append(QByteArrayView bytes) override {
        if (body.size() + bytes.size() > limit_) {
            if (oversizeFails_) {
                overLimit = true;
            } else {
                body.append(bytes.first(limit_ - body.size()));
            }
            return false;
        }
        if (body.capacity() < body.size() + bytes.size() && body.size() + bytes.size() > growInPlaceFrom) {
            // A large body grows in place up to the limit: the limit's address space taken at once
            // costs no memory (pages are taken as bytes arrive) and spares the copies, and the
            // freed blocks, that growing by doubling leaves behind.
            body.reserve(limit_);
        }
        body.append(bytes);
        return true;
    }

    QByteArray body;
    bool overLimit = false;

private:
    static constexpr qsizetype growInPlaceFrom = 1 << 20;

    std::int64_t limit_ = maxAnswerBytes;
    bool oversizeFails_ = true;
};

APIClient::APIClient(QUrl baseURL, std::optional<std::string> token, EndpointGeneration generation,
                     bool readOnly, platform::Clock& clock)
    : baseURL_(std::move(baseURL))
    , token_(token && !token->empty() ? std::move(token) : std::nullopt)
    , generation_(std::move(generation))
    , isReadOnly_(readOnly)
    , clock_(clock)
    , session_(std::make_unique<EphemeralSession>(
          limits,
          [this](const QNetworkRequest& initial, const QNetworkRequest& proposed) {
              return redirectBlocker_.willPerformHTTPRedirection(initial, proposed);
          },
          clock)) {}

APIClient::~APIClient() = default;

void APIClient::cancelAll() {
    cancellation_.request_stop();
    cancellation_ = std::stop_source();
    session_->cancelAll();
    for (BoundedDownloader* downloader : downloads_) {
        downloader->cancel();
    }
}

HeaderMap APIClient::authHeaders() const {
    if (!token_) {
        return {};
    }
    return {{"Authorization", "Bearer " + *token_}};
}

QUrl APIClient::compose(std::string_view path, const QueryItems& query) const {
    QUrl composed = baseURL_;
    QString basePath = composed.path(QUrl::FullyEncoded);
    if (basePath.endsWith(u'/')) {
        basePath.chop(1);
    }
    QString given = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    if (!given.startsWith(u'/')) {
        given.prepend(u'/');
    }
    composed.setPath(basePath + given, QUrl::TolerantMode);
    if (query.empty()) {
        composed.setQuery(QString());
    } else {
        QByteArray text;
        for (const QueryItem& item : query) {
            if (!text.isEmpty()) {
                text += '&';
            }
            text += encodeQueryPart(item.name);
            if (item.value) {
                text += '=' + encodeQueryPart(*item.value);
            }
        }
        composed.setQuery(QString::fromLatin1(text), QUrl::StrictMode);
    }
    return composed;
}

bool APIClient::permits(std::string_view method, std::string_view path) const {
    if (!GatewayRequestPolicy::allows(method, path)) {
        return false;
    }
    // The same question on the path as it goes out, relative to the base path.
    QString basePath = baseURL_.path(QUrl::FullyEncoded);
    if (basePath.endsWith(u'/')) {
        basePath.chop(1);
    }
    const QString sent = compose(path, {}).path(QUrl::FullyEncoded);
    if (!sent.startsWith(basePath)) {
        return false;
    }
    return GatewayRequestPolicy::allows(method, sent.mid(basePath.size()).toStdString());
}

QUrl APIClient::url(std::string_view path, const QueryItems& query) const {
    if (isReadOnly() && !permits("GET", path)) {
        return compose(refusedPath, query);
    }
    return compose(path, query);
}

QCoro::Task<QByteArray> APIClient::data(std::string method, std::string path, QueryItems query,
                                        std::optional<QByteArray> body, HeaderMap headers) {
    if (isReadOnly() && !permits(method, path)) {
        throw APIError::readOnly();
    }
    QNetworkRequest request(compose(path, query));
    request.setRawHeader("Accept", "application/json");
    for (const auto& [name, value] : authHeaders()) {
        request.setRawHeader(toBytes(name), toBytes(value));
    }
    for (const auto& [name, value] : headers) {
        request.setRawHeader(toBytes(name), toBytes(value));
    }
    if (body) {
        // A body always goes out as JSON, whatever the caller's headers said.
        for (const QByteArray& name : request.rawHeaderList()) {
            if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
                request.setRawHeader(name, QByteArray());
            }
        }
        request.setRawHeader("Content-Type", "application/json");
    }

    MemoryReader reader;
    OutgoingRequest outgoing;
    outgoing.request = std::move(request);
    outgoing.method = toBytes(method);
    outgoing.body = std::move(body);
    const EphemeralSession::Result result = co_await session_->send(std::move(outgoing), reader);
    const AnswerHead& head = result.head;

    if (isStatusIn(head, 300, 399)) {
        throw APIError::redirectRefused(head.status);
    }
    if (isStatusIn(head, 200, 299)) {
        if (reader.overLimit) {
            throw APIError::answerTooLarge(maxAnswerBytes);
        }
        co_return std::move(reader.body);
    }

    const int status = head.isHttp ? head.status : 0;
    const records::DecodeResult<APIErrorBody> errorBody = rawDecoder_.decode<APIErrorBody>(reader.body);
    if (errorBody && errorBody->error) {
        const APIErrorBody::Inner& inner = *errorBody->error;
        throw APIError(status, inner.code, inner.message.value_or("Erro " + std::to_string(status)));
    }
    std::string message = "HTTP " + std::to_string(status) + " em " + path;
    const QByteArray quoted = reader.body.first(std::min(reader.body.size(), quotedBodyBytes));
    const std::string_view quotedText(quoted.constData(), static_cast<std::size_t>(quoted.size()));
    if (!quotedText.empty() && isValidUtf8(quotedText)) {
        message += ": ";
        // A page of markup (another web server on the engine's address, a proxy's error page) is
        // told as what it is; its text goes to the log.
        if (isMarkup(quotedText)) {
            decodeLog().error(message + std::string(quotedText));
            message += "o endereço respondeu com uma página da web, não com a resposta de um motor.";
        } else {
            message += quotedText;
        }
    }
    throw APIError(status, std::nullopt, std::move(message));
}

namespace {

// Where in the answer the failing value is: its path of field names, or the answer's top level,
// whose path is empty.
std::string decodePlace(const std::string& path) {
    return path.empty() ? std::string("no topo da resposta") : "em " + path;
}

// The cause as a sentence's end: a full stop after it unless it has one.
std::string withFullStop(std::string text) {
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    return text;
}

} // namespace

std::string APIClient::describe(const records::DecodeError& error) {
    switch (error.kind) {
    case records::DecodeError::Kind::wrongType:
        return "tipo inesperado " + decodePlace(error.path) + ".";
    case records::DecodeError::Kind::nullValue:
        return "valor ausente " + decodePlace(error.path) + ".";
    case records::DecodeError::Kind::missingKey:
        return "chave ausente '" + error.field + "' " + decodePlace(error.path) + ".";
    case records::DecodeError::Kind::invalidJSON:
        // The reader's own words ("syntax error", "incomplete JSON") are English and say nothing the
        // operator can act on; they go to the log.
        decodeLog().error("resposta que não é JSON: " + error.detail);
        return "a resposta não é um documento JSON válido.";
    case records::DecodeError::Kind::corrupted:
        return withFullStop(error.detail);
    }
    return "resposta ilegível.";
}

QCoro::Task<void> APIClient::download(std::string path, std::filesystem::path destination,
                                      std::int64_t maxBytes, std::stop_token stop,
                                      std::shared_ptr<std::atomic<std::int64_t>> received) {
    QNetworkRequest request = downloadRequest(path);
    BoundedDownloader downloader(maxBytes, clock_);
    const UnderWayListing listed(downloads_, &downloader);
    co_await downloader.run(std::move(request), std::move(destination), std::move(stop), std::move(received));
}

QNetworkRequest APIClient::downloadRequest(std::string_view path) const {
    if (isReadOnly() && !permits("GET", path)) {
        throw APIError::readOnly();
    }
    QNetworkRequest request(url(path));
    request.setRawHeader("Accept", "application/json");
    for (const auto& [name, value] : authHeaders()) {
        request.setRawHeader(toBytes(name), toBytes(value));
    }
    return request;
}

} // namespace orvane::connection
