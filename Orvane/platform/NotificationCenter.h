#pragma once
// Desktop notifications.
//
// A notification is posted as a request under an identifier of the application's own choosing.
// Everything the desktop's notification service cannot carry (the category, the thread, the user
// info) is kept on this side with the request, and handed back with a click. A picture goes with a
// notification as an attachment: a local image file that must stay in place while the notification
// is shown.
//
// A delegate hears of three things, always on the main thread: a notification about to be shown
// while the application is in front (it answers how), a click on a notification (the "default"
// action), and a notification that went away on its own (closed by the operator or expired; a
// withdrawal by the application is not told back).
//
// The real center is `FreedesktopNotificationCenter`; tests use `RecordingNotificationCenter`.

#include <QVariantMap>
#include <filesystem>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::platform {

// A failure of the notification service, with its own text.
class NotificationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct NotificationAttachment {
    std::string identifier;
    std::filesystem::path file;

    // An attachment of `file`, or nothing when it is not a regular, readable JPEG or PNG file (links
    // are not followed).
    static std::optional<NotificationAttachment> make(std::string identifier,
                                                      const std::filesystem::path& file);
};

struct NotificationRequest {
    std::string identifier;
    std::string title;
    std::string body; // plain text
    std::string categoryIdentifier;
    std::string threadIdentifier;
    QVariantMap userInfo;
    // Plays the desktop's default notification sound.
    bool sound = false;
    std::optional<NotificationAttachment> attachment;
};

// How a notification arriving while the application is in front is shown.
struct NotificationPresentation {
    bool banner = true;
    bool list = true;
    bool sound = true;
    friend bool operator==(const NotificationPresentation&, const NotificationPresentation&) = default;
};

struct NotificationResponse {
    static constexpr std::string_view defaultAction = "default";

    std::string requestIdentifier;
    std::string actionIdentifier;
    QVariantMap userInfo;
};

class NotificationCenterDelegate {
public:
    virtual ~NotificationCenterDelegate() = default;
    virtual NotificationPresentation willPresent(const NotificationRequest& request) = 0;
    virtual void didReceive(const NotificationResponse& response) = 0;
    virtual void didClose(const std::string& requestIdentifier) = 0;
};

class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;

    // Whether a notification service can be reached at all.
    virtual bool available() const = 0;

    // The delegate is not owned; it must outlive the center or be unset first.
    virtual void setDelegate(NotificationCenterDelegate* delegate) = 0;
    // The categories notifications may name.
    virtual void setCategories(std::vector<std::string> categories) = 0;

    // Whether notifications may be shown. Fails with `NotificationError`.
    virtual QCoro::Task<bool> requestAuthorization() = 0;

    // Shows the notification at once. Fails with `NotificationError`.
    virtual QCoro::Task<void> add(NotificationRequest request) = 0;

    // Withdraws notifications not shown yet, or shown ones, by request identifier.
    virtual void removePending(const std::vector<std::string>& identifiers) = 0;
    virtual void removeDelivered(const std::vector<std::string>& identifiers) = 0;
};

} // namespace orvane::platform
