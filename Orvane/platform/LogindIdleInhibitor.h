#pragma once
// `IdleInhibitor` over logind: each hold is the file descriptor that the system bus call
// org.freedesktop.login1.Manager.Inhibit("idle", who, reason, "block") hands back; closing it
// releases the hold. Without a system bus (or with logind refusing) acquiring fails with a
// non-zero code and nothing is held.

#include "platform/IdleInhibitor.h"

#include <map>
#include <string>

namespace orvane::platform {

class LogindIdleInhibitor final : public IdleInhibitor {
public:
    // `who` names the application in logind's list of inhibitors.
    explicit LogindIdleInhibitor(std::string who = "Orvane");
    ~LogindIdleInhibitor() override;

    Acquired acquire(const std::string& reason) override;
    int release(std::uint32_t id) override;

    // The codes of a failed request.
    static constexpr int noSystemBus = 1;
    static constexpr int callFailed = 2;
    static constexpr int noDescriptor = 3;

private:
    std::string who_;
    std::map<std::uint32_t, int> held_;
    std::uint32_t nextID_ = 1;
};

} // namespace orvane::platform
