#include "local-engine/UpdateCommand.h"

#include "platform/PrivateFolder.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvane::local_engine {

namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 100ms;

// The file the child writes into, open for reading and writing.
struct OutputFile {
    fs::path path;
    int fd = -1;
    bool temporary = false;
};

// Recreates the log file: whatever is at the path goes first, then a new file is made there
// exclusively, never through a link.
std::optional<OutputFile> recreateLog(const fs::path& path) {
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::nullopt;
    }
    ::fchmod(fd, 0600);
    return OutputFile{path, fd, false};
}

std::optional<OutputFile> createTemporary(const std::optional<fs::path>& folder) {
    try {
        platform::PrivateFile file = platform::PrivateFolder::createFile(
            folder ? *folder : platform::PrivateFolder::root(), "qor-update-", ".log");
        const fs::path path = file.path();
        return OutputFile{path, file.releaseDescriptor(), true};
    } catch (const platform::PrivateFolderError&) {
        return std::nullopt;
    }
}

// Signals the child's process group, and the child itself should it have no group of its own.
void signalChild(pid_t pid, int signal) {
    if (::kill(-pid, signal) != 0) {
        ::kill(pid, signal);
    }
}

// Waits for the end of the child; past the deadline it is asked to end, and killed when it is still
// there once the grace period has passed too.
int waitForChild(pid_t pid, std::optional<platform::MonotonicTime> deadline, const UpdateCommand& command) {
    platform::Clock& clock = *command.clock;
    std::optional<platform::MonotonicTime> killAt;
    while (true) {
        if (const auto status = platform::ChildProcess::waitForExit(pid, 0ms)) {
            return *status;
        }
        const platform::MonotonicTime now = clock.monotonicNow();
        if (!killAt && deadline && now >= *deadline) {
            killAt = now + command.killGrace;
            signalChild(pid, SIGTERM);
        } else if (killAt && now >= *killAt) {
            signalChild(pid, SIGKILL);
            return platform::ChildProcess::waitForExit(pid, std::nullopt).value_or(-1);
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

// What the child wrote, or nothing when it wrote more than the cap or the file cannot be read.
QByteArray readOutput(int fd) {
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(UpdateCommand::maxOutputBytes + 1));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t count =
            ::pread(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done), done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return {};
        }
        if (count == 0) {
            break;
        }
        done += count;
    }
    if (done > UpdateCommand::maxOutputBytes) {
        return {};
    }
    bytes.resize(done);
    return bytes;
}

} // namespace

platform::ProcessEnvironment updateEnvironment(platform::ProcessEnvironment inherited) {
    std::string path = UpdateCommand::searchPathPrefix;
    if (const auto found = inherited.find("PATH"); found != inherited.end() && !found->second.empty()) {
        path += ":" + found->second;
    }
    inherited["PATH"] = std::move(path);
    inherited["GH_PROMPT_DISABLED"] = "1";
    return inherited;
}

UpdateCommandResult runUpdateCommand(const UpdateCommand& command) {
    const std::optional<OutputFile> output =
        command.logFile ? recreateLog(*command.logFile) : createTemporary(command.temporaryFolder);
    if (!output) {
        return {};
    }

    platform::ChildOptions options;
    options.program = command.program;
    options.arguments = command.arguments;
    options.environment = updateEnvironment(platform::ChildProcess::currentEnvironment());
    options.output = platform::StreamTarget::file(output->fd);
    options.error = platform::StreamTarget::file(output->fd);
    options.newSession = true;

    UpdateCommandResult result;
    // The time limit counts from the start.
    std::optional<platform::MonotonicTime> deadline;
    if (command.timeout) {
        deadline = command.clock->monotonicNow() + *command.timeout;
    }
    const platform::SpawnResult spawned = platform::ChildProcess::spawn(options);
    if (spawned.started()) {
        result.code = waitForChild(spawned.pid, deadline, command);
        result.data = readOutput(output->fd);
    }
    ::close(output->fd);
    if (output->temporary) {
        std::error_code ignored;
        fs::remove(output->path, ignored);
    }
    return result;
}

} // namespace orvane::local_engine
