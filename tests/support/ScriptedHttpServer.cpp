/*
 * Plays prepared answers to real TCP clients and keeps what they asked. Bytes from a socket gather
 * in its connection's buffer until one whole request is there; that request is recorded, matched
 * with an answer, and the answer goes out chunk by chunk from event loop timers. A connection's
 * `response` is set from the moment an answer is chosen until its last chunk is done, and while it
 * is set no further request is parsed there. A held answer simply schedules no timer, so only a
 * release moves it on. The methods that shape a response work on copies, so their calls can be
 * chained.
 */
#include "ScriptedHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace orvane::testing {

// An absent header gives nullopt, while one sent without a value gives an empty array, so a test
// can tell the two apart.
std::optional<QByteArray> RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

// Percent escapes are decoded, but a '+' stays a plus sign, since QUrlQuery does not read it as a
// space.
QList<QPair<QString, QString>> RecordedRequest::queryItems() const {
    return QUrlQuery(QString::fromUtf8(query)).queryItems(QUrl::FullyDecoded);
}

namespace {
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}
} // namespace

// A 204 may carry no body in HTTP, so its type, length and any `body` passed are left out. The
// whole answer becomes one chunk; `split` cuts it up afterwards.
ScriptedResponse ScriptedResponse::http(int status, const QByteArray& body, const QByteArray& contentType,
                                        const QList<QByteArray>& extraHeaders) {
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + " " + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty() && status != 204) {
        bytes += "Content-Type: " + contentType + "\r\n";
    }
    if (status != 204) {
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    for (const QByteArray& line : extraHeaders) {
        bytes += line + "\r\n";
    }
    // Tells the client what `closeWhenDone` does by default; the empty line ends the headers.
    bytes += "Connection: close\r\n\r\n";
    if (status != 204) {
        bytes += body;
    }
    ScriptedResponse response;
    response.chunks.push_back(bytes);
    return response;
}

ScriptedResponse ScriptedResponse::raw(const QByteArray& bytes, int parts) {
    ScriptedResponse response;
    response.chunks.push_back(bytes);
    return response.split(parts);
}

// Joins the chunks first, so an earlier split has no effect on the new one. Stall indexes are
// copied unchanged and then count the new chunks, so split before choosing where to stall.
ScriptedResponse ScriptedResponse::split(int parts) const {
    QByteArray all;
    for (const QByteArray& chunk : chunks) {
        all += chunk;
    }
    ScriptedResponse out = *this;
    out.chunks.clear();
    parts = std::max(1, parts);
    const qsizetype size = all.size();
    qsizetype start = 0;
    for (int i = 0; i < parts; ++i) {
        // Computing each end from the total spreads the rounding and makes the last end equal
        // `size`: 10 bytes in 3 parts end at 3, 6 and 10. With more parts than bytes some chunks
        // are empty.
        qsizetype end = size * (i + 1) / parts;
        out.chunks.push_back(all.mid(start, end - start));
        start = end;
    }
    return out;
}

// With 0 not even the status line is sent before the release.
ScriptedResponse ScriptedResponse::stalled(int beforeChunk) const {
    ScriptedResponse out = *this;
    out.stallBefore = beforeChunk;
    return out;
}

ScriptedResponse ScriptedResponse::steppedByRelease() const {
    ScriptedResponse out = *this;
    out.stepped = true;
    return out;
}

ScriptedResponse ScriptedResponse::stalledAgain(int beforeChunk) const {
    ScriptedResponse out = *this;
    // The first stall has to sit in `stallBefore`, because `writeNext` looks only there;
    // `releaseStalled` moves the later ones up one by one.
    if (out.stallBefore < 0) {
        out.stallBefore = beforeChunk;
    } else {
        out.laterStalls.push_back(beforeChunk);
    }
    return out;
}

struct ScriptedHttpServer::Connection {
    // Becomes null once the socket is deleted after its disconnect, while this record lives on
    // until the server's destructor. Check it before use.
    QPointer<QTcpSocket> socket;
    // Bytes received but not yet taken as a request; may hold the start of the next one.
    QByteArray buffer;
    std::optional<ScriptedResponse> response;
    // Index of the chunk to be written next.
    std::size_t next = 0;
    bool stalled = false;
    // A stepped answer's next chunk has been let go.
    bool released = false;
};

ScriptedHttpServer::ScriptedHttpServer(QObject* parent)
    : QObject(parent)
    , server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &ScriptedHttpServer::accept);
}

ScriptedHttpServer::~ScriptedHttpServer() {
    for (Connection* connection : connections_) {
        if (connection->socket) {
            connection->socket->abort();
        }
        delete connection;
    }
}

int ScriptedHttpServer::start() {
    // Port 0 lets the system pick a free one. A second call keeps the port already in use.
    if (!server_->isListening()) {
        server_->listen(QHostAddress::LocalHost, 0);
    }
    return server_->serverPort();
}

int ScriptedHttpServer::port() const {
    return server_->serverPort();
}

QString ScriptedHttpServer::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QUrl ScriptedHttpServer::url(const QString& path) const {
    return QUrl(origin() + path);
}

void ScriptedHttpServer::enqueue(ScriptedResponse response) {
    queue_.push_back(std::move(response));
}

void ScriptedHttpServer::setHandler(Handler handler) {
    handler_ = std::move(handler);
}

int ScriptedHttpServer::stalledCount() const {
    return static_cast<int>(std::count_if(connections_.begin(), connections_.end(), [](const Connection* c) {
        // The flag alone is not enough: it stays set when the client hangs up during a stall.
        return c->stalled && c->socket && c->socket->state() == QAbstractSocket::ConnectedState;
    }));
}

void ScriptedHttpServer::releaseStalled() {
    for (Connection* connection : connections_) {
        if (connection->stalled) {
            connection->stalled = false;
            connection->released = true;
            std::vector<int>& later = connection->response->laterStalls;
            // The next stall must be in place before `writeNext` runs, or the same index would
            // hold the answer again. With stalls at 1 and 3, the first release sets 3 and chunks 1
            // and 2 go out.
            connection->response->stallBefore = later.empty() ? -1 : later.front();
            if (!later.empty()) {
                later.erase(later.begin());
            }
            writeNext(connection);
        }
    }
}

void ScriptedHttpServer::dropConnections() {
    for (Connection* connection : connections_) {
        if (connection->socket) {
            connection->socket->abort();
        }
    }
}

void ScriptedHttpServer::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        auto* connection = new Connection{socket, {}, std::nullopt, 0, false, false};
        connections_.push_back(connection);
        // The raw pointer stays valid after the socket is gone, as records are deleted only with
        // the server.
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { readFrom(connection); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ScriptedHttpServer::readFrom(Connection* connection) {
    if (!connection->socket) {
        return;
    }
    connection->buffer += connection->socket->readAll();
    for (;;) {
        if (connection->response) {
            return; // one answer at a time on a connection
        }
        const qsizetype headerEnd = connection->buffer.indexOf("\r\n\r\n");
        // The headers are not complete yet; the next `readyRead` adds to the buffer and parsing
        // starts over from its beginning.
        if (headerEnd < 0) {
            return;
        }
        const QList<QByteArray> lines = connection->buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        // For "/api/v1/x?b=2&a=1" `q` is 9, which gives the path "/api/v1/x" and the query
        // "b=2&a=1".
        const qsizetype q = request.target.indexOf('?');
        request.path = q < 0 ? request.target : request.target.left(q);
        request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
        // Without a Content-Length the request ends at the empty line.
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                continue;
            }
            QByteArray name = line.left(colon).trimmed();
            QByteArray value = line.mid(colon + 1).trimmed();
            if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
                length = value.toLongLong();
            }
            request.headers.append({name, value});
        }
        // The 4 is the length of the blank-line separator. Nothing is recorded or removed until
        // the whole body is in, so a request is never seen half read.
        if (connection->buffer.size() < headerEnd + 4 + length) {
            return;
        }
        request.body = connection->buffer.mid(headerEnd + 4, length);
        connection->buffer.remove(0, headerEnd + 4 + length);
        // Recorded before the answer is chosen, so a handler that looks at the server's requests
        // finds this one among them.
        requests_.append(request);

        ScriptedResponse response;
        if (!queue_.empty()) {
            response = std::move(queue_.front());
            queue_.erase(queue_.begin());
        } else if (handler_) {
            response = handler_(request);
        } else {
            response =
                ScriptedResponse::json(404, R"({"error":{"code":"not_found","message":"sem resposta"}})");
        }
        answer(connection, std::move(response));
    }
}

void ScriptedHttpServer::answer(Connection* connection, ScriptedResponse response) {
    connection->response = std::move(response);
    connection->next = 0;
    writeNext(connection);
}

void ScriptedHttpServer::writeNext(Connection* connection) {
    if (!connection->socket || !connection->response) {
        return;
    }
    ScriptedResponse& response = *connection->response;
    if (connection->next >= response.chunks.size()) {
        const bool close = response.closeWhenDone;
        // `response` refers into this optional, hence the copy of `closeWhenDone` above. The reset
        // must come before `readFrom`, which returns at once while an answer is set; that call
        // then takes up a request already waiting in the buffer.
        connection->response.reset();
        if (close) {
            connection->socket->disconnectFromHost();
        } else {
            readFrom(connection);
        }
        return;
    }
    // An index of -1 matches no chunk. The end of the answer is tested first, so a stall set past
    // the last chunk never holds anything.
    if (static_cast<int>(connection->next) == response.stallBefore ||
        (response.stepped && connection->next > 0 && !connection->released)) {
        connection->stalled = true;
        return;
    }
    // One release lets one stepped chunk through; the next one has to wait again.
    connection->released = false;
    connection->socket->write(response.chunks[connection->next]);
    // Hands the chunk to the system now, so that Qt does not gather it with the next one.
    connection->socket->flush();
    ++connection->next;
    const auto pause = response.pause;
    // Even a pause of 0 goes back through the event loop between chunks. The pause also follows
    // the last chunk, before the connection closes or reads on.
    QTimer::singleShot(pause, this, [this, connection] { writeNext(connection); });
}

} // namespace orvane::testing
