#pragma once
// The toasts over the main window: the newest notices that asked to be shown, at most three, newest
// first, each hiding itself after its level's time to live (errors stay until closed).
//
// The queue works on members its owner holds and observes: the notice history, the ids of the toasts
// on screen and the pending hide of each toast. Every notice goes through `post`, which files it in the
// history and shows, refreshes or leaves its toast as the history decides. A raise of a toast that is
// already shown keeps its place and restarts its time to live; a raise of one that was hidden or
// pushed out brings it back at the top.
//
// The hides are timers of the given clock on the owner's context object: a cancelled timer never
// fires, and none fires once the context is gone. Main thread only.

#include "notices/NoticeLevel.h"
#include "notices/NoticeStore.h"
#include "platform/Clock.h"
#include "platform/Observed.h"

#include <QObject>
#include <QUuid>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::notices {

class ToastQueue {
public:
    using ToastIDs = std::vector<QUuid>;
    using DismissTasks = std::map<QUuid, platform::Timer>;

    static constexpr std::size_t maxToasts = 3;

    ToastQueue(platform::Observed<NoticeStore>& notices, platform::Observed<ToastIDs>& toastIDs,
               DismissTasks& dismissTasks, platform::Clock& clock, QObject* context);
    ToastQueue(const ToastQueue&) = delete;
    ToastQueue& operator=(const ToastQueue&) = delete;

    // Files the notice at the clock's time, its text cut to what a notice shows
    // (`ShownText::noticeCharacters`), and runs its toast; answers what the history decided.
    NoticeStore::Ingest post(const std::string& text, NoticeLevel level,
                             const std::optional<std::string>& code = std::nullopt);

    // Takes the toast off the screen; the notice stays in the history.
    void hide(const QUuid& id);
    // Takes the toast off the screen and marks the notice read: what it told of is mended. It stays
    // in the history.
    void settle(const QUuid& id);
    // Takes the toast off the screen and the notice out of the history.
    void dismiss(const QUuid& id);
    // Removes every toast and empties the history.
    void clear();
    void markAllRead();

private:
    void cancelHide(const QUuid& id);

    platform::Observed<NoticeStore>& notices_;
    platform::Observed<ToastIDs>& toastIDs_;
    DismissTasks& dismissTasks_;
    platform::Clock& clock_;
    QObject* context_;
};

} // namespace orvane::notices
