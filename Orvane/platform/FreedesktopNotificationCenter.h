#pragma once
// Notifications through the desktop's notification service (org.freedesktop.Notifications on the
// session bus).
//
// The service knows a notification only by the number it hands back; this center maps those
// numbers to the request identifiers and keeps each request's user info, so a click ("default"
// action) comes back as the request it belongs to. A picture goes as the "image-path" hint (a file
// URI); the sound as "sound-name", or "suppress-sound" when there is none. Signals are taken only
// from the service's own bus name, and only for numbers this center holds.
//
// Lives on the main thread; the delegate is told everything there.

#include "platform/NotificationCenter.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace orvane::platform {

class FreedesktopNotificationCenter final : public QObject, public NotificationCenter {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    static constexpr const char* interfaceName = "org.freedesktop.Notifications";

    struct Options {
        QString appName = QStringLiteral("Orvane");
        // Empty: the icon file beside the executable, else the icon installed under the desktop
        // entry's name (see `iconFor`).
        QString appIcon;
        // The desktop entry the service ties the notifications to; empty: the application's desktop
        // file name, else "app.orvane.Orvane".
        QString desktopEntry;
        // The sound theme's name of the default notification sound.
        QString soundName = QStringLiteral("message-new-instant");
        // The label of the "default" action, for services that show it.
        QString defaultActionLabel = QStringLiteral("Abrir");
        // Milliseconds; -1 leaves it to the service.
        int expireTimeout = -1;
    };

    // The icon of an application whose executable is in `executableFolder`: the file
    // "../Resources/orvane.png" from there as a file address when it exists (the application folder,
    // built or installed, carries it), else `desktopEntry`, the name it is installed under.
    static QString iconFor(const QString& executableFolder, const QString& desktopEntry);

    explicit FreedesktopNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus());
    FreedesktopNotificationCenter(QDBusConnection bus, Options options);
    ~FreedesktopNotificationCenter() override;

    // A notification service is on the bus, or can be started by it.
    bool available() const override;
    void setDelegate(NotificationCenterDelegate* delegate) override { delegate_ = delegate; }
    void setCategories(std::vector<std::string> categories) override { categories_ = std::move(categories); }
    // The desktop asks no permission: true when the service answers, false when there is none.
    QCoro::Task<bool> requestAuthorization() override;
    QCoro::Task<void> add(NotificationRequest request) override;
    void removePending(const std::vector<std::string>& identifiers) override;
    void removeDelivered(const std::vector<std::string>& identifiers) override;

    // The service's number for a shown notification, while this center holds it.
    std::optional<uint> serverID(const std::string& identifier) const;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Shown {
        uint serverID = 0; // 0 while the request is being added
        QVariantMap userInfo;
        bool withdrawWhenShown = false;
    };

    QCoro::Task<QStringList> capabilities();
    void closeOnServer(uint id);
    void forget(const std::string& identifier);

    QDBusConnection bus_;
    Options options_;
    NotificationCenterDelegate* delegate_ = nullptr;
    std::vector<std::string> categories_;
    std::optional<QStringList> capabilities_;
    std::map<std::string, Shown> shown_;
    std::map<uint, std::string> byServerID_;
};

} // namespace orvane::platform
