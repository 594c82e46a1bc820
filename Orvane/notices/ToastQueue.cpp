/*
 * Keeps the list of toast ids in step with the notice history. A posted notice goes to the store
 * first, whose answer settles whether a toast is raised, under which id and for how long; the id
 * then joins the list and a timer for it the task map. Hiding, settling and dismissing share one
 * path that cancels the timer and drops the id, and differ in what they do to the history. The
 * timers call back into this object, so it has to outlive those still pending.
 */
#include "notices/ToastQueue.h"

#include "presentation/ShownText.h"

#include <QPointer>
#include <algorithm>
#include <chrono>

namespace orvane::notices {

ToastQueue::ToastQueue(platform::Observed<NoticeStore>& notices, platform::Observed<ToastIDs>& toastIDs,
                       DismissTasks& dismissTasks, platform::Clock& clock, QObject* context)
    : notices_(notices)
    , toastIDs_(toastIDs)
    , dismissTasks_(dismissTasks)
    , clock_(clock)
    , context_(context) {}

NoticeStore::Ingest ToastQueue::post(const std::string& text, NoticeLevel level,
                                     const std::optional<std::string>& code) {
    const platform::WallTime now = clock_.now();
    // A notice from the engine may be of any length; its toast and its line show a few lines.
    const std::string filed =
        presentation::ShownText::boundedUtf8(text, presentation::ShownText::noticeCharacters);
    const NoticeStore::Ingest answer =
        notices_.mutate([&](NoticeStore& store) { return store.ingest(level, code, filed, now); });
    if (!answer.raisesToast) {
        return answer;
    }

    const QUuid id = answer.id;
    // The hide left from an earlier raise goes first, else it would end the refreshed toast too
    // early. Without a new time to live the toast then stays until something hides it.
    cancelHide(id);

    const ToastIDs& shown = toastIDs_.peek();
    if (std::find(shown.begin(), shown.end(), id) == shown.end()) {
        toastIDs_.mutate([&](ToastIDs& ids) {
            ids.insert(ids.begin(), id);
            // With C, B, A on screen, a new D gives D, C, B, A; the oldest place, A, is dropped
            // and three remain.
            while (ids.size() > maxToasts) {
                ids.pop_back();
            }
        });
    }

    if (answer.toastTTL) {
        const auto delay =
            std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(*answer.toastTTL));
        QPointer<QObject> alive(context_);
        dismissTasks_[id] = clock_.singleShot(delay, context_, [this, alive, id] {
            if (!alive) {
                return;
            }
            dismissTasks_.erase(id);
            hide(id);
        });
    }
    return answer;
}

void ToastQueue::hide(const QUuid& id) {
    cancelHide(id);
    toastIDs_.mutate([&](ToastIDs& ids) { std::erase(ids, id); });
}

void ToastQueue::settle(const QUuid& id) {
    hide(id);
    // A notice already read, or no longer in the history, causes no mutation.
    if (std::any_of(notices_.peek().items.begin(), notices_.peek().items.end(),
                    [&](const NoticeItem& item) { return item.id == id && !item.read; })) {
        notices_.mutate([&](NoticeStore& store) { store.markRead(id); });
    }
}

void ToastQueue::dismiss(const QUuid& id) {
    hide(id);
    notices_.mutate([&](NoticeStore& store) {
        std::erase_if(store.items, [&](const NoticeItem& item) { return item.id == id; });
    });
}

void ToastQueue::clear() {
    // Every pending hide goes, also that of a toast already pushed out, so none can fire later.
    dismissTasks_.clear();
    toastIDs_.set({});
    notices_.set(NoticeStore{});
}

void ToastQueue::markAllRead() {
    notices_.mutate([](NoticeStore& store) { store.markAllRead(); });
}

void ToastQueue::cancelHide(const QUuid& id) {
    const auto found = dismissTasks_.find(id);
    if (found != dismissTasks_.end()) {
        found->second.cancel();
        dismissTasks_.erase(found);
    }
}

} // namespace orvane::notices
