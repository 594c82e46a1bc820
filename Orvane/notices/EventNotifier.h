#pragma once
// The owner of everything between the application and the desktop's notifications: the permission
// asked once per run, the hourly quota, posting a clip notification for one event of one engine
// connection, withdrawing one that turned stale, the keyframe pictures handed to notifications, and
// clicks.
//
// A notification belongs to the engine connection that announced it: one whose connection is no
// longer current is not posted, is withdrawn when the connection changed while it was being added,
// and does nothing when clicked. An event is announced at most once per connection.
//
// A picture file handed to `announce` or `post` becomes the notifier's: it is removed as soon as no
// notification needs it any more (the post failed or went stale, the notification was closed) and,
// at the latest, when the notifier goes away.
//
// Main thread only. Nothing is kept between runs.

#include "connection/EndpointGeneration.h"
#include "notices/EventNotificationIdentity.h"
#include "notices/NotificationPolicy.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Observed.h"
#include "platform/SystemLog.h"

#include <QObject>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <unordered_set>

namespace orvane::notices {

class EventNotifier final : public QObject, public platform::NotificationCenterDelegate {
    Q_OBJECT
public:
    using GenerationSource = std::function<connection::EndpointGeneration()>;
    // Shows the event a click asked for (bringing the main window forward first).
    using RevealHandler = std::function<void(const std::string& eventID)>;

    static constexpr std::string_view categoryIdentifier = "orvane.event";
    static constexpr const char* logSubsystem = "app.orvane";
    static constexpr const char* logCategory = "notify";

    explicit EventNotifier(platform::NotificationCenter& center,
                           platform::Clock& clock = platform::Clock::system());
    ~EventNotifier() override;
    EventNotifier(const EventNotifier&) = delete;
    EventNotifier& operator=(const EventNotifier&) = delete;

    // None until permission was asked in this run; then whether notifications may be posted.
    // Observed: a screen that shows the refusal redraws when the answer comes.
    const std::optional<bool>& authorized() const { return authorized_.get(); }
    int maxPerHour() const { return policy_.maxPerHour; }
    // A notification service is on the session bus.
    bool available() const { return center_.available(); }

    // Asks for permission once per run (a later call returns at once). Without a notification
    // service, or when asking fails, notifications stay off for the run.
    QCoro::Task<void> requestAuthorizationIfNeeded();

    // Posts the notification of `identity` at once, its title and body cut to what a notification
    // shows (`ShownText::noticeCharacters`). Answers true when it was posted and its
    // connection is still the current one, false when a check refused it, posting failed or it
    // turned stale meanwhile (then it is withdrawn again).
    QCoro::Task<bool> announce(EventNotificationIdentity identity, std::string title, std::string body,
                               bool sound, std::optional<std::filesystem::path> picture,
                               GenerationSource currentGeneration);

    // The two halves of `announce`, for a caller that prepares the picture only once it is known
    // that a notification will go out. `reserve` runs every check (permission, current connection,
    // not yet announced, quota) and, when all pass, holds the identity and its quota slot. A
    // reservation ends in `post`, or in `release` when nothing is posted after all.
    bool reserve(const EventNotificationIdentity& identity, const GenerationSource& currentGeneration);
    void release(const EventNotificationIdentity& identity);
    QCoro::Task<bool> post(EventNotificationIdentity identity, std::string title, std::string body,
                           bool sound, std::optional<std::filesystem::path> picture,
                           GenerationSource currentGeneration);

    // Forgets every announced identity (the processor changed).
    void forgetAnnounced() { announced_.clear(); }

    // Where clicks go: a click on a notification of the connection `currentGeneration` answers at
    // that moment reveals its event; any other click is ignored.
    void setClickHandler(GenerationSource currentGeneration, RevealHandler reveal);

    // How a notification shows while the application is in front: as a banner and in the list,
    // without sound.
    platform::NotificationPresentation willPresent(const platform::NotificationRequest& request) override;
    // A click on a delivered notification.
    void didReceive(const platform::NotificationResponse& response) override;
    // A delivered notification went away: its picture is no longer needed.
    void didClose(const std::string& requestIdentifier) override;

private:
    void removePicture(const std::optional<std::filesystem::path>& picture);

    platform::NotificationCenter& center_;
    platform::SystemLog log_{logSubsystem, logCategory};
    platform::Clock& clock_;
    platform::Observed<std::optional<bool>> authorized_;
    NotificationPolicy policy_;
    std::unordered_set<EventNotificationIdentity> announced_;
    bool requested_ = false;
    // The picture of each delivered notification, by request identifier.
    std::map<std::string, std::filesystem::path> pictures_;
    GenerationSource clickGeneration_;
    RevealHandler reveal_;
};

} // namespace orvane::notices
