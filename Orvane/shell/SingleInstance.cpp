/*
 * Settles at start whether this process becomes the running instance or hands over to one already
 * listening. `claim` first tries to connect as a client, under a lock file: a connection is sent
 * the raise line, and without one this process becomes the server. From then on the event loop
 * drives it: `accept` wires up each peer, `read` takes a line from it, and a matching line emits
 * `activationRequested`.
 */
#include "shell/SingleInstance.h"

#include "platform/PrivateFolder.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

namespace orvane::shell {

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
// The longest request line accepted; a peer that sends more is dropped.
constexpr qint64 kMaxRequest = 64;
constexpr int kPeerTimeoutMs = 2000;

} // namespace

SingleInstance::SingleInstance(std::filesystem::path folder, QObject* parent)
    : QObject(parent)
    , folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() = default;

std::filesystem::path SingleInstance::defaultFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return platform::PrivateFolder::ensureFolder(runtime.toStdString(), "orvane");
}

QString SingleInstance::socketPath() const {
    return QString::fromStdString((folder_ / "instance.sock").string());
}

SingleInstance::Claim SingleInstance::claim(std::chrono::milliseconds timeout) {
    if (platform::PrivateFolder::problem(folder_)) {
        return Claim::failed;
    }
    // Two starts at the same moment take turns, so that exactly one of them listens.
    QLockFile lock(QString::fromStdString((folder_ / "instance.lock").string()));
    // The lock is released when `lock` goes out of scope, so it covers both the probe and the
    // listen. Without it two starts could both find nobody, and the second would remove the socket
    // file the first had just made.
    if (!lock.tryLock(static_cast<int>(timeout.count()))) {
        return Claim::failed;
    }

    // Each wait gets the full timeout, so with 2000 ms the lock, connect, write and disconnect can
    // add up to about 8 seconds.
    QLocalSocket probe;
    probe.connectToServer(socketPath());
    if (probe.waitForConnected(static_cast<int>(timeout.count()))) {
        probe.write(kRaise);
        const bool sent = probe.waitForBytesWritten(static_cast<int>(timeout.count()));
        probe.disconnectFromServer();
        if (probe.state() != QLocalSocket::UnconnectedState) {
            probe.waitForDisconnected(static_cast<int>(timeout.count()));
        }
        // `forwarded` means the line was written to the socket, not that the other instance acted
        // on it.
        return sent ? Claim::forwarded : Claim::failed;
    }

    // Nobody answers: a socket file left by an instance that ended is removed first.
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(4);
    if (!server_->listen(socketPath())) {
        delete server_;
        server_ = nullptr;
        return Claim::failed;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Claim::primary;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setReadBufferSize(kMaxRequest);
        // The sockets are children of the server, so without this they would pile up for as long
        // as it lives.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // A peer that says nothing in time is dropped.
        QTimer::singleShot(kPeerTimeoutMs, socket, [socket] { socket->abort(); });
        // Data may have come in before `readyRead` was connected, and no signal would announce it
        // again.
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        // The read buffer holds 64 bytes, so a full one without a line end can never complete a
        // line; 10 bytes without one just wait for more.
        if (socket->bytesAvailable() >= kMaxRequest) {
            socket->abort();
        }
        return;
    }
    const QByteArray line = socket->readLine(kMaxRequest + 1);
    socket->disconnectFromServer();
    // The line end is part of the comparison: "raise\n" matches, "raise\r\n" does not.
    if (line == kRaise) {
        emit activationRequested();
    }
}

} // namespace orvane::shell
