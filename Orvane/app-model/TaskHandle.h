#pragma once
// The handle of one long-lived model task (the launch, its elapsed-seconds ticker) that a newer one
// replaces: renewing the handle cancels the task it named and gives the new task its token. A task
// checks its token after every wait and ends quietly once cancelled.
//
// Main thread only.

#include <memory>

namespace orvane::app {

class TaskHandle {
public:
    class Token {
    public:
        bool cancelled() const { return !flag_ || *flag_; }

    private:
        friend class TaskHandle;
        explicit Token(std::shared_ptr<bool> flag)
            : flag_(std::move(flag)) {}
        std::shared_ptr<bool> flag_;
    };

    // Cancels the task this handle named and names a new one.
    Token renew() {
        cancel();
        flag_ = std::make_shared<bool>(false);
        return Token(flag_);
    }

    void cancel() {
        if (flag_) {
            *flag_ = true;
            flag_.reset();
        }
    }

    // A task is named and not cancelled.
    bool active() const { return flag_ && !*flag_; }

private:
    std::shared_ptr<bool> flag_;
};

} // namespace orvane::app
