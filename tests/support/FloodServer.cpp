/*
 * Answers each connection once, driven by the event loop of the creating thread, which must run
 * for data to move. accept() pairs a socket with a Connection, readFrom() waits for the end of the
 * request head, and pump() refills the socket as it drains. The counters are plain members because
 * one thread does all of this. The free functions at the end read and reset the process's memory
 * figures through /proc.
 */
#include "support/FloodServer.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

namespace orvane::testing {

namespace {

// Bytes let wait in a socket's own write buffer before more are written.
constexpr qint64 backlog = 256 * 1024;

// Finds the line "name:" and turns its kB figure into bytes, so "123456 kB" gives 126418944.
// Returns -1 when the file or the line is missing.
qint64 statusField(const QByteArray& name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':')) {
            const QByteArray value = line.mid(name.size() + 1).trimmed(); // "123456 kB"
            return value.left(value.indexOf(' ')).toLongLong() * 1024;
        }
    }
    return -1;
}

} // namespace

// State of one connection. The record outlives its socket, which becomes null on disconnection,
// and is freed only by the server's destructor.
struct FloodServer::Connection {
    QTcpSocket* socket;
    QByteArray request;
    bool answering = false;
    qint64 fillerLeft = 0;
    bool done = false;
};

FloodServer::FloodServer(Script script, QObject* parent)
    : QObject(parent)
    , script_(std::move(script))
    , server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &FloodServer::accept);
}

FloodServer::~FloodServer() {
    for (Connection* connection : connections_) {
        if (connection->socket) {
            // Comes before abort(), which can emit disconnected and would otherwise run the
            // handler from accept() during destruction.
            connection->socket->disconnect(this);
            connection->socket->abort();
        }
        delete connection;
    }
}

int FloodServer::start() {
    server_->listen(QHostAddress::LocalHost, 0);
    return server_->serverPort();
}

QUrl FloodServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_->serverPort()).arg(path));
}

void FloodServer::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        auto* connection = new Connection{socket};
        connections_.push_back(connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { readFrom(*connection); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, connection] { pump(*connection); });
        connect(socket, &QTcpSocket::disconnected, this, [connection] {
            // Deletion is deferred because the socket is still emitting its signal.
            connection->socket->deleteLater();
            connection->socket = nullptr;
        });
    }
}

void FloodServer::readFrom(Connection& connection) {
    connection.request += connection.socket->readAll();
    if (connection.answering || !connection.request.contains("\r\n\r\n")) {
        return;
    }
    ++requests_;
    connection.answering = true;
    connection.fillerLeft = script_.fillerBytes;
    connection.socket->write(script_.head);
    pump(connection);
}

void FloodServer::pump(Connection& connection) {
    QTcpSocket* socket = connection.socket;
    if (socket == nullptr || !connection.answering || connection.done) {
        return;
    }
    while (connection.fillerLeft > 0 && socket->bytesToWrite() < backlog) {
        // The last piece is cut to fit: 150000 bytes of a 65536-byte filler go out as 65536, 65536
        // and 18928.
        const qint64 n = std::min<qint64>(connection.fillerLeft, script_.filler.size());
        socket->write(script_.filler.constData(), n);
        connection.fillerLeft -= n;
        fillerSent_ += n;
    }
    // With a full backlog the tail waits for a later bytesWritten; done then keeps it from being
    // sent twice.
    if (connection.fillerLeft == 0 && socket->bytesToWrite() < backlog) {
        socket->write(script_.tail);
        connection.done = true;
        tailSent_ = true;
    }
}

qint64 residentBytes() {
    return statusField("VmRSS");
}

qint64 peakResidentBytes() {
    return statusField("VmHWM");
}

bool resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Linux takes a 5 written here as the request to reset VmHWM.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace orvane::testing
