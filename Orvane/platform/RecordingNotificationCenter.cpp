/*
 * Records notification calls in public fields and plays back scripted answers. A request passed to
 * `add` is logged, may wait in `held_` until `releaseAdds`, and on success lands in `delivered`,
 * the map that `click` and `close` look up before telling the delegate.
 */
#include "platform/RecordingNotificationCenter.h"

#include <algorithm>

namespace orvane::platform {

QCoro::Task<bool> RecordingNotificationCenter::requestAuthorization() {
    ++authorizationRequests;
    if (authorizationFailure) {
        throw NotificationError(*authorizationFailure);
    }
    co_return grants;
}

QCoro::Task<void> RecordingNotificationCenter::add(NotificationRequest request) {
    // Logged before the wait, so held and failing requests show up in `added` too.
    added.push_back(request);
    Hold hold{*this};
    co_await hold;

    if (duringAdd) {
        duringAdd(request);
    }
    // Read after `duringAdd`, which can therefore still script this failure. The exchange empties
    // it, so one request fails and the next succeeds.
    if (failNextAdd) {
        const std::string failure = *std::exchange(failNextAdd, std::nullopt);
        throw NotificationError(failure);
    }
    // Copied so that the map key does not refer into the request being moved. A repeated
    // identifier replaces the earlier notification.
    const std::string identifier = request.identifier;
    delivered.insert_or_assign(identifier, std::move(request));
}

void RecordingNotificationCenter::removePending(const std::vector<std::string>& identifiers) {
    removedPending.insert(removedPending.end(), identifiers.begin(), identifiers.end());
}

void RecordingNotificationCenter::removeDelivered(const std::vector<std::string>& identifiers) {
    for (const std::string& identifier : identifiers) {
        removedDelivered.push_back(identifier);
        delivered.erase(identifier);
    }
}

void RecordingNotificationCenter::releaseAdds() {
    // Cleared, and the handles taken out, before resuming: a resumed `add` may start another one,
    // which must not change the list being walked.
    holdAdds = false;
    std::vector<std::coroutine_handle<>> waiting = std::exchange(held_, {});
    for (std::coroutine_handle<> handle : waiting) {
        handle.resume();
    }
}

bool RecordingNotificationCenter::click(const std::string& identifier) {
    const auto found = delivered.find(identifier);
    if (found == delivered.end() || delegate == nullptr) {
        return false;
    }
    delegate->didReceive(NotificationResponse{identifier, std::string(NotificationResponse::defaultAction),
                                              found->second.userInfo});
    return true;
}

bool RecordingNotificationCenter::close(const std::string& identifier) {
    // Erased before the delegate hears of it, and true even without a delegate; `click` needs one
    // and leaves the notification in place.
    if (delivered.erase(identifier) == 0) {
        return false;
    }
    if (delegate != nullptr) {
        delegate->didClose(identifier);
    }
    return true;
}

std::optional<NotificationPresentation>
RecordingNotificationCenter::presentInFront(const NotificationRequest& request) {
    if (delegate == nullptr) {
        return std::nullopt;
    }
    return delegate->willPresent(request);
}

} // namespace orvane::platform
