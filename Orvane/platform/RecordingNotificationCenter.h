#pragma once
// A notification center for tests: shows nothing, keeps every request and withdrawal, answers as
// the test scripts it, and lets the test click or close a notification it holds.
//
// `holdAdds` keeps every `add` suspended until `releaseAdds`, so a test can act while a request is
// being added; `duringAdd` runs inside `add`, just before it completes.

#include "platform/NotificationCenter.h"

#include <coroutine>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::platform {

class RecordingNotificationCenter final : public NotificationCenter {
public:
    bool available() const override { return isAvailable; }
    void setDelegate(NotificationCenterDelegate* newDelegate) override { delegate = newDelegate; }
    void setCategories(std::vector<std::string> newCategories) override {
        categories = std::move(newCategories);
    }
    QCoro::Task<bool> requestAuthorization() override;
    QCoro::Task<void> add(NotificationRequest request) override;
    void removePending(const std::vector<std::string>& identifiers) override;
    void removeDelivered(const std::vector<std::string>& identifiers) override;

    // Lets every held `add` go on.
    void releaseAdds();
    // A click on the delivered notification `identifier` ("default" action); false when none.
    bool click(const std::string& identifier);
    // The delivered notification `identifier` goes away (closed or expired); false when none.
    bool close(const std::string& identifier);
    // What the delegate answers for a notification arriving while the application is in front.
    std::optional<NotificationPresentation> presentInFront(const NotificationRequest& request);

    // Scripted answers.
    bool isAvailable = true;
    bool grants = true;
    std::optional<std::string> authorizationFailure;
    std::optional<std::string> failNextAdd;
    bool holdAdds = false;
    std::function<void(const NotificationRequest&)> duringAdd;

    // What happened.
    NotificationCenterDelegate* delegate = nullptr;
    std::vector<std::string> categories;
    int authorizationRequests = 0;
    std::vector<NotificationRequest> added;
    std::map<std::string, NotificationRequest> delivered;
    std::vector<std::string> removedPending;
    std::vector<std::string> removedDelivered;

private:
    struct Hold {
        RecordingNotificationCenter& center;
        bool await_ready() const noexcept { return !center.holdAdds; }
        void await_suspend(std::coroutine_handle<> handle) { center.held_.push_back(handle); }
        void await_resume() const noexcept {}
    };
    std::vector<std::coroutine_handle<>> held_;
};

} // namespace orvane::platform
