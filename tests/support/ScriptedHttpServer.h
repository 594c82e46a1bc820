#pragma once
// A loopback HTTP/1.1 server for protocol tests. It records every request and answers with scripted
// raw bytes: whole, split into chunks, with pauses between chunks, or stalled until the test
// releases it. Runs on the thread that created it (the test's main thread).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace orvane::testing {

struct RecordedRequest {
    QByteArray method;
    QByteArray target;                            // path and query as sent
    QByteArray path;                              // without the query
    QByteArray query;                             // raw query, without '?'
    QList<QPair<QByteArray, QByteArray>> headers; // in order, names as sent
    QByteArray body;

    // The first header with this name (case-insensitive), if any.
    std::optional<QByteArray> header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const { return header(name).has_value(); }
    // Query items in order, decoded.
    QList<QPair<QString, QString>> queryItems() const;
};

struct ScriptedResponse {
    // The bytes to send, in this order; each element is written separately.
    std::vector<QByteArray> chunks;
    // Pause before every chunk after the first.
    std::chrono::milliseconds pause{0};
    // Index of the chunk before which the answer stalls until `releaseStalled()`; -1 for none.
    int stallBefore = -1;
    // Indexes of later chunks before which the answer stalls again, one release each, in order.
    std::vector<int> laterStalls;
    // Whether the connection closes after the last chunk.
    bool closeWhenDone = true;
    // Whether every chunk after the first waits for its own `releaseStalled()`.
    bool stepped = false;

    // A complete answer with Content-Length; `extraHeaders` are raw "Name: value" lines.
    static ScriptedResponse http(int status, const QByteArray& body,
                                 const QByteArray& contentType = "application/json",
                                 const QList<QByteArray>& extraHeaders = {});
    static ScriptedResponse json(int status, const QByteArray& body) { return http(status, body); }
    // Raw bytes split into `parts` chunks of near-equal size.
    static ScriptedResponse raw(const QByteArray& bytes, int parts = 1);
    // Splits the response's bytes into `parts` chunks.
    ScriptedResponse split(int parts) const;
    ScriptedResponse stalled(int beforeChunk = 0) const;
    // Sends the first chunk, then one more chunk per `releaseStalled()`, as a test steps its clock.
    ScriptedResponse steppedByRelease() const;
    // Stalls once more before `beforeChunk`, after the stalls set before.
    ScriptedResponse stalledAgain(int beforeChunk) const;
};

class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

    explicit ScriptedHttpServer(QObject* parent = nullptr);
    ~ScriptedHttpServer() override;

    // Listens on a free port of 127.0.0.1; returns the port.
    int start();
    int port() const;
    // "http://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString& path = QString()) const;
    QString origin() const;

    // Answers to play back in order; when none is queued the handler answers, else a 404.
    void enqueue(ScriptedResponse response);
    void setHandler(Handler handler);

    const QList<RecordedRequest>& requests() const { return requests_; }
    int requestCount() const { return static_cast<int>(requests_.size()); }
    void clearRequests() { requests_.clear(); }

    // Continues every stalled answer (a stepped one by its next chunk).
    void releaseStalled();
    // The answers held on connections still open (one the client closed holds nothing back).
    int stalledCount() const;
    // Closes every open connection at once.
    void dropConnections();

private:
    struct Connection;
    void accept();
    void readFrom(Connection* connection);
    void answer(Connection* connection, ScriptedResponse response);
    void writeNext(Connection* connection);

    QTcpServer* server_;
    QList<RecordedRequest> requests_;
    std::vector<ScriptedResponse> queue_;
    Handler handler_;
    std::vector<Connection*> connections_;
};

} // namespace orvane::testing
