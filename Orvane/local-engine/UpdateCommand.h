#pragma once
// Runs one outside program of the update channel (the code-hosting tool `gh` or the project's
// updater script) to its end and answers its exit status and what it wrote.
//
// The program gets an argument list, never a command line for a shell. Its standard output and
// error both go to one file: the given log file (recreated with mode 0600 and kept), else a new
// temporary file "qor-update-<uuid>.log" in the private per-user folder (created exclusively with
// mode 0600 and deleted afterwards). The child leads a session of its own; on a time-out its whole
// process group is asked to end, and is killed once the grace period has passed as well.
//
// Blocking: it belongs on a background thread and touches no Qt object. Time-outs are measured on
// the given clock.

#include "platform/ChildProcess.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane::local_engine {

struct UpdateCommand {
    // What the program wrote counts only up to this size; more is taken as no output at all.
    static constexpr std::int64_t maxOutputBytes = 1'000'000;
    // The folders put before the inherited search path.
    static constexpr const char* searchPathPrefix = "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";

    std::string program;
    std::vector<std::string> arguments;
    // Nothing: no time limit.
    std::optional<platform::Duration> timeout;
    // How long a program that was asked to end may take before it is killed.
    platform::Duration killGrace = std::chrono::seconds(3);
    // Nothing: a temporary file in `temporaryFolder`.
    std::optional<std::filesystem::path> logFile;
    // Nothing: the process-wide private folder.
    std::optional<std::filesystem::path> temporaryFolder;
    // Must outlive the run.
    platform::Clock* clock = &platform::Clock::system();
};

struct UpdateCommandResult {
    // The exit status, 128 plus the signal that ended the program, or -1 when it never ran.
    int code = -1;
    QByteArray data;
    bool operator==(const UpdateCommandResult&) const = default;
};

// The environment of the child: `inherited` with "PATH" set to the fixed folders, followed by ":"
// and the inherited search path only when there is a non-empty one, and "GH_PROMPT_DISABLED" set to
// "1".
platform::ProcessEnvironment updateEnvironment(platform::ProcessEnvironment inherited);

// Runs `command` with this process's environment (see `updateEnvironment`).
UpdateCommandResult runUpdateCommand(const UpdateCommand& command);

} // namespace orvane::local_engine
