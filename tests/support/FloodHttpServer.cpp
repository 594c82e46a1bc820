/*
 * Floods clients from a thread of its own. The constructor starts that thread and waits for run()
 * to publish a port; run() then gives each accepted socket a Flood, which gathers the request
 * head, writes the answer's head and lets pump() top up the socket whenever bytes leave it. The
 * threads share the constant answer and two atomics, the port and the filler count.
 */
#include "support/FloodHttpServer.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

namespace orvane::testing {

namespace {

// What a connection may have queued in its socket before the next block is written.
constexpr qint64 queuedBytes = 4 << 20;
// A request head larger than this is not waited for.
constexpr qsizetype maxRequestBytes = 64 << 10;

// Frames bytes as one HTTP chunk, its size in hex: a block of 65536 bytes is preceded by "10000".
QByteArray chunk(const QByteArray& bytes) {
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

// One connection: the request head, then the answer as the socket drains.
class Flood final : public QObject {
public:
    Flood(QTcpSocket* socket, const FloodHttpServer::Answer& answer, std::atomic<std::int64_t>& sent,
          QObject* parent)
        : QObject(parent)
        , socket_(socket)
        , answer_(answer)
        , sent_(sent)
        , left_(answer.fillerBytes) {
        socket_->setParent(this);
        connect(socket_, &QTcpSocket::readyRead, this, [this] { readRequest(); });
        connect(socket_, &QTcpSocket::bytesWritten, this, [this] { pump(); });
        connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        // Bytes that arrived before readyRead was connected may bring no further signal, so they
        // are read here.
        readRequest();
    }

private:
    void readRequest() {
        if (answering_) {
            socket_->readAll(); // a client that goes on sending is not listened to
            return;
        }
        request_ += socket_->readAll();
        if (!request_.contains("\r\n\r\n")) {
            if (request_.size() > maxRequestBytes) {
                socket_->abort();
            }
            return;
        }
        // Never cleared again, so a connection gets one answer however many requests it sends.
        answering_ = true;
        answered_.start();
        socket_->write(answer_.head);
        pump();
    }

    void pump() {
        if (!answering_ || done_) {
            return;
        }
        // Stops once 4 MiB are queued; bytesWritten calls pump() again as the socket drains, which
        // bounds the memory held for a slow client.
        while (socket_->bytesToWrite() < queuedBytes) {
            // Running out of time counts as no filler left, so even an endless answer goes on to
            // its tail.
            if (answer_.fillerTime && answered_.elapsed() >= answer_.fillerTime->count()) {
                left_ = 0;
            }
            if (left_ == 0) {
                if (answer_.chunked) {
                    socket_->write(chunk(answer_.tail) + "0\r\n\r\n");
                } else {
                    socket_->write(answer_.tail);
                }
                done_ = true;
                if (answer_.closeWhenDone) {
                    socket_->disconnectFromHost();
                }
                return;
            }
            QByteArray block = answer_.filler;
            // A negative count means endless and is neither cut nor reduced. With 100000 bytes
            // left and a 65536-byte filler, the blocks are 65536 and 34464 bytes.
            if (left_ > 0 && left_ < block.size()) {
                block.truncate(left_);
            }
            socket_->write(answer_.chunked ? chunk(block) : block);
            if (left_ > 0) {
                left_ -= block.size();
            }
            sent_ += block.size();
        }
    }

    QTcpSocket* socket_;
    const FloodHttpServer::Answer& answer_;
    std::atomic<std::int64_t>& sent_;
    std::int64_t left_;
    QByteArray request_;
    QElapsedTimer answered_;
    bool answering_ = false;
    bool done_ = false;
};

} // namespace

FloodHttpServer::FloodHttpServer(Answer answer)
    : answer_(std::move(answer)) {
    start();
    // The port is known once the thread listens.
    while (port_.load() == 0) {
        QThread::msleep(1);
    }
}

FloodHttpServer::~FloodHttpServer() {
    // The thread must have ended before the members go, since each Flood refers to answer_ and
    // sent_.
    quit();
    wait();
}

QUrl FloodHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_.load()).arg(path));
}

QByteArray FloodHttpServer::headWithoutLength(const QByteArray& contentType) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nConnection: close\r\n\r\n";
}

QByteArray FloodHttpServer::chunkedHead(const QByteArray& contentType) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nTransfer-Encoding: chunked\r\n\r\n";
}

void FloodHttpServer::run() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        // Any value but 0 ends the constructor's wait, so a failed listen does not hang it.
        port_ = -1;
        return;
    }
    // Owns the connections, so that those still open end with the thread.
    QObject connections;
    // The server is the context object because it lives on this thread; the FloodHttpServer object
    // itself belongs to the thread that created it.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            new Flood(socket, answer_, sent_, &connections);
        }
    });
    port_ = server.serverPort();
    exec();
}

} // namespace orvane::testing
