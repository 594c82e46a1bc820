/*
 * Turns outcomes, errors and warnings into notices, and keeps the preferences for sound, menu bar
 * and notifications. Texts go to the notice store, which answers whether a toast was raised; an
 * outcome that raised none and has none on screen is told quietly instead. Preference setters
 * change the held value first and then save it.
 */
#include "app-model/AppModel.h"
#include "app-model/GuardedOperation.h"
#include "platform/Async.h"

#include <algorithm>

namespace orvane::app {

namespace {

// The engine's warning that its capture stopped.
constexpr std::string_view captureStoppedCode = "capture_stopped";

} // namespace

void AppModel::notify(const std::string& text, notices::NoticeLevel level,
                      const std::optional<std::string>& code) {
    toasts_.post(text, level, code);
}

void AppModel::notifyOutcome(const std::string& text) {
    const notices::NoticeStore::Ingest answer = toasts_.post(text, notices::NoticeLevel::info);
    // A repeat whose toast is still shown is told by that toast.
    const std::vector<QUuid>& shown = noticeBoard.toastIDs.peek();
    // Three cases: a new toast tells the outcome itself, a repeat with its toast still on screen
    // is left to that toast, and a repeat whose toast has gone is told through the quiet outcome.
    // Without the last, repeating an operation could seem to do nothing.
    if (!answer.raisesToast && std::find(shown.begin(), shown.end(), answer.id) == shown.end()) {
        tellOutcome(text);
    }
}

void AppModel::tellOutcome(const std::string& text) {
    noticeBoard.quietOutcome.setAlways(text);
}

QUuid AppModel::report(const std::exception& error, const std::optional<std::string>& context) {
    const std::string description = GuardedOperation::failureText(error);
    // With a context of "Padrões" the notice reads "Padrões: " and then the failure text; without
    // one it is the failure text alone.
    return toasts_.post(context ? *context + ": " + description : description, notices::NoticeLevel::error)
        .id;
}

void AppModel::hideToast(const QUuid& id) {
    toasts_.hide(id);
}

void AppModel::dismissNotice(const QUuid& id) {
    toasts_.dismiss(id);
}

void AppModel::clearNotices() {
    toasts_.clear();
}

void AppModel::markNoticesRead() {
    toasts_.markAllRead();
}

void AppModel::settlePastWarnings() {
    // A stopped capture that runs again leaves nothing to warn of; the notice stays in the history.
    const std::optional<records::EngineState>& engine = link.state.peek();
    // The state held is not enough by itself: the connection must also be up for it to settle a
    // warning.
    if (!link.connection.peek().isConnected() || !engine || !records::isObserving(engine->capture)) {
        return;
    }
    const std::vector<notices::NoticeItem>& items = noticeBoard.notices.peek().items;
    // Looked up before the mutation, so the notices are not touched when there is no unread
    // warning to settle.
    if (std::none_of(items.begin(), items.end(), [](const notices::NoticeItem& item) {
            return !item.read && item.code == captureStoppedCode;
        })) {
        return;
    }
    noticeBoard.notices.mutate(
        [](notices::NoticeStore& store) { store.markReadWithCode(captureStoppedCode); });
}

void AppModel::setSound(bool on) {
    settings.prefs.mutate([on](ClientPrefs& current) { current.soundOn = on; });
    savePrefs();
}

void AppModel::setMenuBarEnabled(bool on) {
    // An unchanged value returns before the preferences are changed or saved.
    if (settings.prefs.peek().menuBarEnabled == on) {
        return;
    }
    settings.prefs.mutate([on](ClientPrefs& current) { current.menuBarEnabled = on; });
    savePrefs();
}

void AppModel::setNotificationsEnabled(bool on) {
    // The wish is saved whatever the permission turns out to be; announceSavedClip checks both
    // before it announces.
    settings.prefs.mutate([on](ClientPrefs& current) { current.notificationsOn = on; });
    savePrefs();
    // Permission is asked at most once per run; turning notifications off revokes nothing.
    if (on) {
        platform::detach(notifier.requestAuthorizationIfNeeded());
    }
}

notices::NarratorSpeaker& AppModel::narrator() {
    return narratorSpeaker;
}

notices::EventNotifier& AppModel::clipNotifier() {
    return notifier;
}

void AppModel::bringMainWindowForward() {
    // The callback may be unset, and calling an empty one would throw.
    if (openMainWindow) {
        openMainWindow();
    }
}

void AppModel::setShowNoticeCenter(bool open) {
    noticeBoard.showNoticeCenter.set(open);
}

} // namespace orvane::app
