#pragma once
// The notices kept on this computer, the toasts on screen and the notice center; with the operations
// that file, hide and read them and the notification preferences.

#include "notices/NoticeLevel.h"
#include "notices/NoticeStore.h"
#include "platform/Observed.h"

#include <QUuid>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace orvane::notices {
class EventNotifier;
class NarratorSpeaker;
} // namespace orvane::notices

namespace orvane::app {

struct NoticesState {
    platform::Observed<notices::NoticeStore> notices;
    // The toasts on screen, newest first.
    platform::Observed<std::vector<QUuid>> toastIDs;
    platform::Observed<bool> showNoticeCenter{false};
    // The latest outcome of the operator's own request that shows no toast, to be told to assistive
    // technology: a save whose notice the history grouped as a routine repeat, or one whose screen
    // only changes a row. Set (and told) at each such outcome, also in the same words.
    platform::Observed<std::string> quietOutcome;
};

class NoticesOperations {
public:
    // Files a notice and shows, refreshes or leaves its toast.
    virtual void notify(const std::string& text, notices::NoticeLevel level = notices::NoticeLevel::info,
                        const std::optional<std::string>& code = std::nullopt) = 0;
    // Posts a failure as an error notice without code: the context, ": " and the error's own text,
    // or that text alone. Answers the notice's id.
    virtual QUuid report(const std::exception& error,
                         const std::optional<std::string>& context = std::nullopt) = 0;
    // Tells an outcome of the operator's request that posts no notice as a quiet outcome.
    virtual void tellOutcome(const std::string& text) = 0;
    virtual void hideToast(const QUuid& id) = 0;
    virtual void dismissNotice(const QUuid& id) = 0;
    virtual void clearNotices() = 0;
    virtual void markNoticesRead() = 0;
    // Stores the notification sound preference.
    virtual void setSound(bool on) = 0;
    // Stores the preference for notifications of saved clips.
    virtual void setNotificationsEnabled(bool on) = 0;
    // Shows or hides the menu-bar item and stores the preference; nothing is written when the value
    // is already the stored one.
    virtual void setMenuBarEnabled(bool on) = 0;

    // ---- The writes screens make, each in place of setting a member
    // Opens or closes the notice center.
    virtual void setShowNoticeCenter(bool open) = 0;

    // ---- What screens reach of the model's own workings
    // Speaks the engine's narrator lines (and the settings' voice test).
    virtual notices::NarratorSpeaker& narrator() = 0;
    // The desktop notifications of saved clips: their permission and hourly quota.
    virtual notices::EventNotifier& clipNotifier() = 0;
    // Brings the main window forward, opening one, once the shell has said how; nothing before.
    virtual void bringMainWindowForward() = 0;

protected:
    ~NoticesOperations() = default;
};

} // namespace orvane::app
