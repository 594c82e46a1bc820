#pragma once
// The transport of the long-lived streams (the event stream and the live preview): HTTP GETs on
// libcurl, driven by the event loop of the thread that made the session. The socket is read, and
// its bytes handed on, on the stream's own thread: no other thread and no buffer of the network
// layer stand between the connection and the stream's reader.
//
// A transfer is one GET: the head of its answer (status and headers), then the body bytes as they
// are read, then its end, each reported once and in that order. Redirects are never followed here
// (the stream decides), no proxy is used and no cookie is kept or sent. A head longer than
// `headCap` ends the transfer as failed. The body comes in reads of at most the transfer's read
// size, and the next read is made only once the handler has returned, so a reader that falls
// behind holds the peer back through the connection instead of buffering its bytes. A reader that
// hands the bytes on to be handled elsewhere holds the transfer (`hold()`) while too much of them
// waits there: nothing more is read from the socket until `release()`.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace orvane::connection {

class StreamSession;

// The head of an answer.
struct StreamAnswer {
    QUrl url;
    int status = 0;
    // In order, names as sent; a folded line joins the value before it.
    QList<QPair<QByteArray, QByteArray>> headers;
    // The body length the answer announced, when it did.
    std::optional<qint64> contentLength;

    // The first header of this name (case-insensitive); empty when there is none.
    QByteArray header(QByteArrayView name) const;
};

class StreamTransfer : public QObject {
public:
    struct Handlers {
        std::function<void(const StreamAnswer& answer)> head;
        // Valid only during the call.
        std::function<void(QByteArrayView bytes)> body;
        // The body is complete (`failure` empty), or the transfer failed or was aborted.
        std::function<void(const QString& failure)> end;
    };

    // Longest head of an answer, status line and header lines together.
    static constexpr qsizetype headCap = 1'000'000;

    // No handler runs once the transfer is destroyed; destroy it with `deleteLater()` when inside
    // one of its handlers.
    ~StreamTransfer() override;
    StreamTransfer(const StreamTransfer&) = delete;
    StreamTransfer& operator=(const StreamTransfer&) = delete;

    // Set before control goes back to the event loop, when nothing of the transfer has run yet.
    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

    // Ends the transfer now: nothing more of it is read, and its end is reported on a later turn
    // of the event loop. Nothing happens once it has ended.
    void abort();
    bool isFinished() const { return finished_; }

    // Hands on no more body bytes, and reads none from the socket, until `release()`; the bytes
    // libcurl already read wait inside it (at most one read). Both may be called at any time on the
    // session's thread, also from inside a handler.
    void hold();
    void release();
    bool isHeld() const { return held_; }

private:
    friend class StreamSession;
    StreamTransfer(StreamSession& session, void* easy, const QUrl& url);

    static std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    std::size_t headerLine(QByteArrayView line);
    // The transfer has left the session with `failure` (empty: the body is complete).
    void done(const QString& failure);

    StreamSession* session_;
    void* easy_;
    void* headerList_ = nullptr;
    Handlers handlers_;
    StreamAnswer answer_;
    qsizetype headBytes_ = 0;
    bool headDelivered_ = false;
    bool aborted_ = false;
    bool finished_ = false;
    bool held_ = false;
    // libcurl was told to pause (a body read was refused) and keeps that read until resumed.
    bool paused_ = false;
    QString failure_;
};

class StreamSession : public QObject {
public:
    explicit StreamSession(QObject* parent = nullptr);
    // Ends every transfer still running without reporting it.
    ~StreamSession() override;
    StreamSession(const StreamSession&) = delete;
    StreamSession& operator=(const StreamSession&) = delete;

    // Starts a GET of the request's URL (http or https only) with its raw headers; nothing else of
    // the request is read. The transfer is a child of the session, and the caller's to destroy.
    StreamTransfer* get(const QNetworkRequest& request, qsizetype readSize);

private:
    friend class StreamTransfer;

    static int onSocket(void* easy, int socket, int what, void* self, void* socketData);
    static int onTimer(void* multi, long milliseconds, void* self);
    void watch(int socket, int what);
    // Lets libcurl act on `socket` (or on its time-outs), then reports what has ended.
    void drive(int socket, int events);
    // Lets libcurl go on with a transfer that a refused body read paused.
    void resume(void* easy);
    // What handlers asked for while libcurl was busy, then what has ended.
    void settle();
    void collectEnded();
    void attach(void* easy);
    bool cancelAttach(void* easy);
    void detach(void* easy);
    void forget(StreamTransfer* transfer);

    struct Watch {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    void* multi_;
    QTimer timer_;
    std::map<int, Watch> watches_;
    std::vector<StreamTransfer*> transfers_;
    // libcurl refuses to add or remove a transfer from inside its own calls: what a handler asks
    // for there waits until the call has returned.
    int driving_ = 0;
    std::vector<void*> toAttach_;
    std::vector<void*> toRemove_; // taken out of the session, their transfer still alive
    std::vector<void*> toDetach_; // taken out and then cleaned up, their transfer gone
    std::vector<void*> toResume_;
};

} // namespace orvane::connection
