#pragma once
// The launch of the engine on this computer (its phase, texts and elapsed time) and the sleep guard's
// hold while that engine captures; with the launch, shutdown and project-folder operations.

#include "app-model/AppModelTypes.h"
#include "platform/Observed.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane::app {

struct LaunchState {
    // Where a launch of the engine on this computer stands, and its texts.
    platform::Observed<LaunchPhase> launchPhase;
    // A second line: the launcher's message while waiting, or the other-folder note once running.
    platform::Observed<std::optional<std::string>> launchNote;
    // Whole seconds since the launch began.
    platform::Observed<std::int64_t> launchElapsed{0};
    // The data folder the launch works with.
    platform::Observed<std::optional<std::string>> launchDataDir;
    // The private edition needs the project folder chosen.
    platform::Observed<bool> launchNeedsRepoRoot{false};
    // The engine the launch brought up answered once and then the link with it was lost (or it
    // stopped answering); cleared when it answers again and by the next launch.
    platform::Observed<bool> launchedEngineLost{false};
    // The sleep guard holds its inhibition; changed only by `syncSleepGuard`.
    platform::Observed<bool> keepingMacAwake{false};
    // The sleep guard's last request for a hold was refused; changed only by `syncSleepGuard`.
    platform::Observed<bool> sleepGuardRefused{false};
};

class LaunchOperations {
public:
    // Starts a launch by the road of the edition, unless one is under way.
    virtual void launchLocalEngine() = 0;
    // Not the test build, and the profile in use is the trusted engine on this computer.
    virtual bool canLaunchLocalEngine() const = 0;
    // Why no local launch is possible; nothing when it is.
    virtual std::optional<std::string> launchBlockReason() const = 0;
    // The status text of the current phase.
    virtual std::optional<std::string> launchMessage() const = 0;
    // The launch ended running, but the engine it brought up no longer answers.
    virtual bool launchedEngineGone() const = 0;
    // A launch is under way, or the automatic one at startup is still to come: the engine has not
    // had its chance to answer yet.
    virtual bool launchComing() const = 0;
    // Asks for the project folder; a folder with the project's script is saved and, with
    // `thenLaunch`, launched from at once.
    virtual void chooseRepoRoot(bool thenLaunch) = 0;
    // The link is up with the trusted local engine, and its last health answer says that only the
    // application keeps it ("app" or "none").
    virtual bool canShutdownEngine() const = 0;
    // Asks the operator, then stops the engine through its API if nothing changed meanwhile.
    virtual void confirmShutdownEngine() = 0;

protected:
    ~LaunchOperations() = default;
};

} // namespace orvane::app
