/*
 * Keeps the session from going idle by holding file descriptors obtained from logind over the
 * system bus. A successful `acquire` files its own duplicate of the replied descriptor in `held_`
 * under a new id, and `release` finds it by that id and closes it. Holds still in the map at
 * destruction are closed there.
 */
#include "platform/LogindIdleInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orvane::platform {

namespace {

// Milliseconds; the call is synchronous, so this bounds how long `acquire` can block its thread
// waiting for the reply.
constexpr int kCallTimeoutMs = 5000;

} // namespace

LogindIdleInhibitor::LogindIdleInhibitor(std::string who)
    : who_(std::move(who)) {}

LogindIdleInhibitor::~LogindIdleInhibitor() {
    for (const auto& [id, fd] : held_) {
        ::close(fd);
    }
}

IdleInhibitor::Acquired LogindIdleInhibitor::acquire(const std::string& reason) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return {noSystemBus, 0};
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                       "org.freedesktop.login1.Manager", "Inhibit");
    call << QStringLiteral("idle") << QString::fromStdString(who_) << QString::fromStdString(reason)
         << QStringLiteral("block");
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {callFailed, 0};
    }
    // A first argument of another type casts to a default, invalid descriptor, so the check below
    // covers that case too.
    const auto descriptor = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().first());
    if (!descriptor.isValid()) {
        return {noDescriptor, 0};
    }
    // The message's copy closes with the message; keep one of our own.
    const int fd = ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        return {noDescriptor, 0};
    }
    const std::uint32_t id = nextID_++;
    held_.emplace(id, fd);
    return {0, id};
}

int LogindIdleInhibitor::release(std::uint32_t id) {
    const auto found = held_.find(id);
    if (found == held_.end()) {
        return EBADF;
    }
    const int fd = found->second;
    // Erased before closing, so the destructor cannot close the same number again; releasing an id
    // twice gives `EBADF`.
    held_.erase(found);
    return ::close(fd) == 0 ? 0 : errno;
}

} // namespace orvane::platform
