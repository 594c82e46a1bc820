#pragma once
// The connection machinery a stream client runs on its own thread: one long-lived GET at a time on
// a transport session of its own, read on that thread, keeping no cookies and caching nothing,
// redirects followed only as
// `RedirectRule` allows, a silence limit watched on the injected clock, and a reconnection after
// every end while running, with waits taken in order from a list (the last one repeats) and set back
// to the first by `start()` and by a 2xx answer.
//
// What a stream makes of its answers is left to the client's own worker, through the hooks below.

#include "connection/StreamTransport.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orvane::connection {

class StreamWorkerHost;

class StreamWorker : public QObject {
public:
    using RequestMaker = std::function<std::optional<QNetworkRequest>()>;
    using ConnectedHandler = std::function<void(bool connected)>;

    struct Settings {
        // Waits before the first, second, ... reconnection; the last one repeats.
        std::vector<platform::Duration> delays;
        // Silence after which a connection is given up when its request sets no time-out of its own.
        platform::Duration defaultIdleLimit;
        // Redirect hops followed within one connection; nothing: as many as its request allows.
        std::optional<int> maxRedirects;
        // Most bytes of an answer read from the connection at a time.
        qint64 readBufferCap = 0;
    };

    // `makeRequest` and `onConnected` belong to the client and are read on the worker's thread and
    // on the client's thread respectively.
    StreamWorker(StreamWorkerHost& host, platform::Clock& clock, Settings settings,
                 const RequestMaker& makeRequest, const ConnectedHandler& onConnected);
    ~StreamWorker() override;

    void start();
    // Cancels the pending reconnection and drops the connection in progress without a report.
    void stop();
    // Ends everything before the thread goes away.
    void shutdown();

protected:
    // A new connection begins with `request`; the stream may add its own headers.
    virtual void begin(QNetworkRequest& request) = 0;
    // The connection was answered with a 2xx status.
    virtual void accepted(const StreamAnswer& answer) = 0;
    // Body bytes of the accepted answer, valid only during the call.
    virtual void received(QByteArrayView bytes) = 0;
    // The connection ended by itself (not by `stop()`); a reconnection follows while running.
    virtual void ended() = 0;
    // `stop()` dropped whatever the stream was reading.
    virtual void stopped() = 0;

    StreamWorkerHost& host() { return host_; }
    // The number of the current (or last) connection.
    std::int64_t connection() const { return currentSeq_; }
    // Posts the connected flag of the current connection, guarded by its number.
    void reportConnected();
    // Posts the end of the current connection: on the owner's thread, behind what it already
    // posted, the connection stops being the active one and the disconnection is reported.
    void reportDisconnected();
    // Reads nothing more of the connection (nor of the next ones) until `releaseHold()`: the peer is
    // held back by the transport. The silence limit does not run while held.
    void holdBack();
    void releaseHold();

private:
    void connectStream();
    void send(const QNetworkRequest& request);
    StreamSession& session();
    void respond(StreamTransfer* transfer, const StreamAnswer& answer);
    bool follow(const StreamAnswer& answer);
    void refuse(StreamTransfer* transfer);
    void receive(StreamTransfer* transfer, QByteArrayView bytes);
    void complete(StreamTransfer* transfer);
    void scheduleReconnect();
    void dropTask();
    void armIdleTimer(platform::Duration after);
    void checkIdle();

    StreamWorkerHost& host_;
    platform::Clock& clock_;
    const Settings settings_;
    const RequestMaker& makeRequest_;
    const ConnectedHandler& onConnected_;
    StreamSession* session_ = nullptr;
    StreamTransfer* task_ = nullptr;
    enum class Answer { none, accepted, refused };
    Answer answer_ = Answer::none;
    QNetworkRequest firstRequest_;
    int redirectsFollowed_ = 0;
    bool running_ = false;
    bool held_ = false;
    std::size_t nextDelay_ = 0;
    platform::Timer reconnectItem_;
    std::int64_t connectionSeq_ = 0;
    std::int64_t currentSeq_ = 0;
    platform::Duration idleLimit_;
    platform::MonotonicTime lastActivity_{};
    platform::Timer idleTimer_;
};

} // namespace orvane::connection
