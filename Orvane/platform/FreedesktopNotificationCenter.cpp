/*
 * Posts notifications over D-Bus and brings clicks and closings back to the delegate as the
 * identifiers the requests were made with. Adding a request enters it in one map with number 0,
 * sends it, and on the reply stores the service's number there and in a second map that leads from
 * number to identifier. The signal slots start from the second map, and withdrawals start from the
 * first, so both must change together. The asynchronous methods are coroutines that may resume
 * after the center is destroyed, so they check for that before touching members again.
 */
#include "platform/FreedesktopNotificationCenter.h"

#include "platform/Async.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>
#include <qcoro/qcorodbus.h>

namespace orvane::platform {

namespace {

// Every call starts here without arguments; callers append theirs with << in the order the method
// expects.
QDBusMessage serviceCall(const char* method) {
    return QDBusMessage::createMethodCall(
        FreedesktopNotificationCenter::service, FreedesktopNotificationCenter::path,
        FreedesktopNotificationCenter::interfaceName, QString::fromLatin1(method));
}

// The cast fails when the application object is missing or has no GUI, and then nothing counts as
// being in front.
bool applicationInFront() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection bus)
    : FreedesktopNotificationCenter(std::move(bus), Options{}) {}

QString FreedesktopNotificationCenter::iconFor(const QString& executableFolder, const QString& desktopEntry) {
    // For an executable in /opt/a/bin this looks at /opt/a/Resources/orvane.png. The canonical
    // path returned below no longer holds the ".." or symbolic links.
    const QFileInfo file(QDir(executableFolder).filePath(QStringLiteral("../Resources/orvane.png")));
    if (file.isFile()) {
        return QUrl::fromLocalFile(file.canonicalFilePath()).toString();
    }
    return desktopEntry;
}

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection bus, Options options)
    : bus_(std::move(bus))
    , options_(std::move(options)) {
    // The desktop entry has to be settled before the icon, because the icon falls back to it.
    if (options_.desktopEntry.isEmpty()) {
        options_.desktopEntry = QGuiApplication::desktopFileName().isEmpty()
                                    ? QStringLiteral("app.orvane.Orvane")
                                    : QGuiApplication::desktopFileName();
    }
    if (options_.appIcon.isEmpty()) {
        options_.appIcon = iconFor(QCoreApplication::applicationDirPath(), options_.desktopEntry);
    }
    // Naming the service makes the bus deliver only the signals its owner sends.
    bus_.connect(service, path, interfaceName, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    bus_.connect(service, path, interfaceName, QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint, uint)));
}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter() {
    // Each disconnect repeats the arguments of its connect, since Qt finds the hook by matching
    // them.
    bus_.disconnect(service, path, interfaceName, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString)));
    bus_.disconnect(service, path, interfaceName, QStringLiteral("NotificationClosed"), this,
                    SLOT(onNotificationClosed(uint, uint)));
}

bool FreedesktopNotificationCenter::available() const {
    if (!bus_.isConnected() || bus_.interface() == nullptr) {
        return false;
    }
    QDBusConnectionInterface* bus = bus_.interface();
    if (bus->isServiceRegistered(QString::fromLatin1(service))) {
        return true;
    }
    // A service that is not running may still be one the bus can start on the first call, so the
    // bus is asked for those names too. This call waits for the answer.
    const QDBusReply<QStringList> activatable = bus->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(QString::fromLatin1(service));
}

QCoro::Task<bool> FreedesktopNotificationCenter::requestAuthorization() {
    if (!available()) {
        co_return false;
    }
    // Taken before the first wait, so it turns null if the center is destroyed while the reply is
    // on its way.
    QPointer<FreedesktopNotificationCenter> self(this);
    const QDBusMessage reply = co_await bus_.asyncCall(serviceCall("GetServerInformation"));
    // No service at all gives false, but a service that answers with an error ends in an
    // exception.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        throw NotificationError(reply.errorMessage().toStdString());
    }
    // What the server can show is learnt once; a failure to learn it goes to the log.
    const Guard open(self);
    co_await awaitGuarded(capabilities(), open);
    co_return true;
}

QCoro::Task<QStringList> FreedesktopNotificationCenter::capabilities() {
    if (capabilities_) {
        co_return *capabilities_;
    }
    QPointer<FreedesktopNotificationCenter> self(this);
    const QDBusMessage reply = co_await bus_.asyncCall(serviceCall("GetCapabilities"));
    QStringList found;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        found = reply.arguments().constFirst().toStringList();
    }
    // Only a real reply is remembered. An empty list counts as learnt and is not asked for again,
    // while after an error the next caller asks anew.
    if (self && reply.type() == QDBusMessage::ReplyMessage) {
        capabilities_ = found;
    }
    co_return found;
}

// The request is taken by value so that the coroutine owns it across its waits.
QCoro::Task<void> FreedesktopNotificationCenter::add(NotificationRequest request) {
    // Held from the start, so a withdrawal while the request is on its way is not lost.
    const std::string identifier = request.identifier;
    // Adding an identifier again drops its old number first, so a late signal for that number no
    // longer finds the new request.
    if (auto previous = shown_.find(identifier); previous != shown_.end()) {
        byServerID_.erase(previous->second.serverID);
    }
    shown_.insert_or_assign(identifier, Shown{0, request.userInfo, false});

    QPointer<FreedesktopNotificationCenter> self(this);
    const Guard open(self);
    const Guarded<QStringList> learnt = co_await awaitGuarded(capabilities(), open, passOn);
    if (!learnt) {
        throw NotificationError("notification center closed");
    }
    const QStringList& serviceCapabilities = *learnt;

    NotificationPresentation presentation;
    if (delegate_ != nullptr && applicationInFront()) {
        presentation = delegate_->willPresent(request);
    }

    QString body = QString::fromStdString(request.body);
    // A service that reads markup in the body would otherwise take engine text for markup.
    if (serviceCapabilities.contains(QStringLiteral("body-markup"))) {
        body = body.toHtmlEscaped();
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), options_.desktopEntry);
    if (request.attachment) {
        hints.insert(
            QStringLiteral("image-path"),
            QUrl::fromLocalFile(QString::fromStdString(request.attachment->file.string())).toString());
    }
    // Sound needs both the request's wish and the presentation's consent; if either is missing,
    // the service is told to stay silent.
    if (request.sound && presentation.sound) {
        hints.insert(QStringLiteral("sound-name"), options_.soundName);
    } else {
        hints.insert(QStringLiteral("suppress-sound"), true);
    }
    // A transient notification is one the service shows without keeping it in its history.
    if (!presentation.list) {
        hints.insert(QStringLiteral("transient"), true);
    }

    QDBusMessage notify = serviceCall("Notify");
    // Order and D-Bus types must match the Notify signature, hence the explicit uint. The 0 asks
    // for a new notification instead of replacing one. Actions go as a flat list of key and label
    // in turn, here a single pair.
    notify << options_.appName << uint(0) << options_.appIcon << QString::fromStdString(request.title) << body
           << QStringList{QString::fromLatin1(NotificationResponse::defaultAction.data(),
                                              qsizetype(NotificationResponse::defaultAction.size())),
                          options_.defaultActionLabel}
           << hints << options_.expireTimeout;

    const QDBusMessage reply = co_await bus_.asyncCall(notify);
    // Must come before any use of the maps, which are gone with the center.
    if (!self) {
        throw NotificationError("notification center closed");
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // A refused request leaves no entry behind, so its identifier does not look pending
        // forever.
        shown_.erase(identifier);
        throw NotificationError(reply.type() == QDBusMessage::ErrorMessage
                                    ? reply.errorMessage().toStdString()
                                    : std::string("the notification service gave no answer"));
    }
    const uint id = reply.arguments().constFirst().toUInt();
    auto entry = shown_.find(identifier);
    if (entry == shown_.end()) {
        // Withdrawn and added again meanwhile: nothing of this one is kept.
        closeOnServer(id);
        co_return;
    }
    // The withdrawal had to wait until now because the service closes only by number.
    if (entry->second.withdrawWhenShown) {
        shown_.erase(entry);
        closeOnServer(id);
        co_return;
    }
    entry->second.serverID = id;
    byServerID_[id] = identifier;
}

// Only marks requests still without a number; add() closes them once the reply brings it. Those
// already shown are left alone.
void FreedesktopNotificationCenter::removePending(const std::vector<std::string>& identifiers) {
    for (const std::string& identifier : identifiers) {
        if (auto entry = shown_.find(identifier); entry != shown_.end() && entry->second.serverID == 0) {
            entry->second.withdrawWhenShown = true;
        }
    }
}

void FreedesktopNotificationCenter::removeDelivered(const std::vector<std::string>& identifiers) {
    for (const std::string& identifier : identifiers) {
        auto entry = shown_.find(identifier);
        if (entry == shown_.end() || entry->second.serverID == 0) {
            continue;
        }
        const uint id = entry->second.serverID;
        // Forgotten before it is closed, so the closing signal that follows finds no number and
        // the delegate gets no didClose for a removal made here. The number is copied first
        // because this destroys the entry.
        forget(identifier);
        closeOnServer(id);
    }
}

std::optional<uint> FreedesktopNotificationCenter::serverID(const std::string& identifier) const {
    const auto entry = shown_.find(identifier);
    // The internal 0 of a request still being added is not given out as a number.
    if (entry == shown_.end() || entry->second.serverID == 0) {
        return std::nullopt;
    }
    return entry->second.serverID;
}

// The reply is not waited for, so a failure to close goes unnoticed here.
void FreedesktopNotificationCenter::closeOnServer(uint id) {
    QDBusMessage close = serviceCall("CloseNotification");
    close << id;
    bus_.asyncCall(close);
}

void FreedesktopNotificationCenter::forget(const std::string& identifier) {
    if (auto entry = shown_.find(identifier); entry != shown_.end()) {
        // The number is read from the entry, so this erase has to come first. For a pending entry
        // it is 0 and nothing matches.
        byServerID_.erase(entry->second.serverID);
        shown_.erase(entry);
    }
}

// A click leaves the entry in place; it goes when the service reports the notification closed.
void FreedesktopNotificationCenter::onActionInvoked(uint id, const QString& actionKey) {
    const auto found = byServerID_.find(id);
    if (found == byServerID_.end() ||
        actionKey != QLatin1String(NotificationResponse::defaultAction.data())) {
        return;
    }
    const auto entry = shown_.find(found->second);
    if (entry == shown_.end() || delegate_ == nullptr) {
        return;
    }
    delegate_->didReceive(
        NotificationResponse{found->second, actionKey.toStdString(), entry->second.userInfo});
}

// Expiry, dismissal and any other reason are handled alike.
void FreedesktopNotificationCenter::onNotificationClosed(uint id, uint reason) {
    (void)reason;
    const auto found = byServerID_.find(id);
    if (found == byServerID_.end()) {
        return;
    }
    // A copy, because forget() erases the map node this string lives in and the delegate still
    // needs it afterwards.
    const std::string identifier = found->second;
    forget(identifier);
    if (delegate_ != nullptr) {
        delegate_->didClose(identifier);
    }
}

} // namespace orvane::platform
