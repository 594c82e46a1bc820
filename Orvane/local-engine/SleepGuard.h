#pragma once
// Keeps this computer from falling into idle sleep while the engine on it captures: at most one
// named idle inhibition ("Orvane: captura ativa"), taken and released only through `setHeld`.
//
// Its two log lines per change go to the system log under "app.orvane", category "sleep". Main
// thread only.

#include "platform/Clock.h"
#include "platform/IdleInhibitor.h"
#include "platform/SystemLog.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace orvane::local_engine {

class SleepGuard final {
public:
    // The inhibition's name.
    static constexpr const char* reason = "Orvane: captura ativa";

    // `clock` gives the moment a hold is taken.
    SleepGuard(std::shared_ptr<platform::IdleInhibitor> inhibitor, platform::Clock& clock);
    // A hold still taken is released without a log line.
    ~SleepGuard();
    SleepGuard(const SleepGuard&) = delete;
    SleepGuard& operator=(const SleepGuard&) = delete;

    bool isHeld() const { return isHeld_; }
    // The last request for a hold was refused (no inhibitor service, or it said no); cleared when a
    // later one is granted.
    bool refused() const { return refused_; }
    // When the current hold was taken.
    const std::optional<platform::WallTime>& heldSince() const { return heldSince_; }

    // Takes the hold when asked to hold and none is held; releases it when asked not to and one is.
    void setHeld(bool held);

private:
    void acquire();
    void release();

    bool isHeld_ = false;
    bool refused_ = false;
    std::optional<platform::WallTime> heldSince_;
    std::uint32_t assertionID_ = 0;
    platform::SystemLog log_{"app.orvane", "sleep"};
    std::shared_ptr<platform::IdleInhibitor> inhibitor_;
    platform::Clock& clock_;
};

} // namespace orvane::local_engine
