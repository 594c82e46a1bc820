/*
 * Starts programs with posix_spawn, waits for them and collects their output, reporting trouble in
 * return values. spawn prepares the child's streams, signals, arguments and environment, and hands
 * back a pid that the caller must then reap, through either waitForExit or reapWhenDone but not
 * both, since an exit can be collected only once. runCapturingOutput chains the whole path: pipe,
 * spawn, read to the end, then wait. No state is shared between calls.
 */
#include "platform/ChildProcess.h"

#include "platform/FileError.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program that uses it.
extern char** environ;

namespace orvane::platform {

namespace {

// Why a child could not be started, in Portuguese: the system's own text is English.
std::string errnoText(int error) {
    // ENOENT names both the program and the folder because the change of folder happens in the
    // child before the exec, and a failure of either comes back as the same number.
    switch (error) {
    case ENOENT:
        return "o programa ou a pasta de trabalho não foi encontrado";
    case EACCES:
    case EPERM:
        return "sem permissão para executar o programa";
    case ENOEXEC:
        return "o arquivo não é um programa executável";
    case ENOMEM:
    case EAGAIN:
        return "faltam recursos do sistema para iniciar o programa";
    default:
        return FileError::reason(std::error_code(error, std::generic_category()));
    }
}

// Exit code 3 gives 3, and a child ended by SIGKILL (9) gives 128 + 9 = 137, so a program that
// itself exits with 137 looks the same. A status that is neither kind gives -1.
ExitStatus statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    if (WIFSIGNALED(waitStatus)) {
        return 128 + WTERMSIG(waitStatus);
    }
    return -1;
}

// posix_spawn's attribute and file-action objects, destroyed on every exit path, and the first error
// met while they were set up.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    // A copy would make two destructors destroy the same spawn objects.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t* actions() { return &actions_; }
    posix_spawnattr_t* attributes() { return &attributes_; }

    // Takes the result of one set-up call; only the first error is kept.
    void step(int result) {
        if (failure_ == 0 && result != 0) {
            failure_ = result;
        }
    }
    int failure() const { return failure_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
    int failure_ = 0;
};

// A descriptor target with a negative number falls back to /dev/null, where input ends at once and
// output is dropped.
int route(posix_spawn_file_actions_t* actions, const StreamTarget& target, int childFd) {
    if (target.kind == StreamTarget::Kind::descriptor && target.descriptor >= 0) {
        return posix_spawn_file_actions_adddup2(actions, target.descriptor, childFd);
    }
    return posix_spawn_file_actions_addopen(actions, childFd, "/dev/null",
                                            childFd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
}

// The pointers lead into the strings of `texts`, so that vector must stay alive and unchanged
// until posix_spawn returns. The closing null marks the end of the list, as exec expects.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ProcessEnvironment ChildProcess::currentEnvironment() {
    ProcessEnvironment environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        // Entries without a name are skipped. Only the first '=' splits, so "A=b=c" becomes A with
        // the value "b=c"; of a repeated name the first entry stays.
        if (equals == std::string::npos || equals == 0) {
            continue;
        }
        environment.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return environment;
}

SpawnResult ChildProcess::spawn(const ChildOptions& options) {
    SpawnSetup setup;
    setup.step(route(setup.actions(), options.input, STDIN_FILENO));
    setup.step(route(setup.actions(), options.output, STDOUT_FILENO));
    setup.step(route(setup.actions(), options.error, STDERR_FILENO));
    // Nothing else of ours reaches the child.
    setup.step(posix_spawn_file_actions_addclosefrom_np(setup.actions(), STDERR_FILENO + 1));
    // This takes effect in the child before the exec, so a relative program path is looked up from
    // the new folder.
    if (options.workingDirectory) {
        setup.step(posix_spawn_file_actions_addchdir_np(setup.actions(), options.workingDirectory->c_str()));
    }

    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    // Ignored signals and the blocked mask would otherwise pass through exec into the program.
    setup.step(posix_spawnattr_setsigdefault(setup.attributes(), &all));
    setup.step(posix_spawnattr_setsigmask(setup.attributes(), &none));
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.newSession) {
        flags |= POSIX_SPAWN_SETSID;
    }
    setup.step(posix_spawnattr_setflags(setup.attributes(), flags));
    if (setup.failure() != 0) {
        return SpawnResult{-1, errnoText(setup.failure()), setup.failure()};
    }

    std::vector<std::string> argv;
    argv.reserve(options.arguments.size() + 1);
    argv.push_back(options.program);
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argvPointers = pointersTo(argv);

    std::vector<std::string> envp;
    // A given environment replaces this process's own entirely, with no merging; an empty map
    // starts the child with no variables.
    const ProcessEnvironment environment = options.environment ? *options.environment : currentEnvironment();
    envp.reserve(environment.size());
    for (const auto& [name, value] : environment) {
        envp.push_back(name + "=" + value);
    }
    std::vector<char*> envPointers = pointersTo(envp);

    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, and it does not search PATH
    // for the program.
    const int result = posix_spawn(&pid, options.program.c_str(), setup.actions(), setup.attributes(),
                                   argvPointers.data(), envPointers.data());
    if (result != 0) {
        return SpawnResult{-1, errnoText(result), result};
    }
    return SpawnResult{pid, {}, 0};
}

std::optional<ExitStatus> ChildProcess::waitForExit(pid_t pid, std::optional<std::chrono::milliseconds> limit,
                                                    std::chrono::milliseconds pollInterval) {
    if (!limit) {
        int status = 0;
        // A signal handler may interrupt the wait, which is then repeated; any other error, such
        // as a child already reaped, gives -1.
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                return -1;
            }
        }
        return statusOf(status);
    }
    // The steady clock keeps the limit unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + *limit;
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return statusOf(status);
        }
        if (done < 0 && errno != EINTR) {
            return -1;
        }
        // The deadline is tested after the look at the child, so a limit of zero still looks once.
        // The sleep is not shortened to fit: with a limit of 250 ms and an interval of 100 ms, the
        // looks come at about 0, 100, 200 and 300 ms, and only the last gives up.
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(pollInterval);
    }
}

void ChildProcess::reapWhenDone(pid_t pid) {
    // For waitpid, zero and negative numbers mean a group of children or any child, which would
    // take exits that other callers are waiting for.
    if (pid <= 0) {
        return;
    }
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

RunResult ChildProcess::runCapturingOutput(ChildOptions options, std::int64_t maxOutputBytes) {
    RunResult result;
    int fds[2];
    // Close-on-exec keeps both ends out of programs started elsewhere in the process; the copy
    // made for this child's standard output does not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result.startError = errnoText(errno);
        return result;
    }
    options.output = StreamTarget::file(fds[1]);
    const SpawnResult spawned = spawn(options);
    ::close(fds[1]);
    // The parent's write end has to be closed before reading, or the read loop would never see the
    // end of the pipe.
    if (!spawned.started()) {
        ::close(fds[0]);
        result.startError = spawned.error;
        return result;
    }
    result.started = true;

    char buffer[16 * 1024];
    // Reading comes before waiting because a child that fills the pipe blocks until someone
    // empties it. The loop ends when every holder of the write end has closed it, including any
    // process the child passed it to.
    while (true) {
        const ssize_t count = ::read(fds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        // With a cap of 10 and two reads of 6 bytes, the first is kept whole, the second finds
        // room for 4 and marks the output truncated. Later reads are discarded so the child can go
        // on writing. Output of exactly 10 bytes is not marked.
        const std::int64_t room = maxOutputBytes - result.output.size();
        if (room > 0) {
            result.output.append(buffer, static_cast<qsizetype>(std::min<std::int64_t>(room, count)));
        }
        if (count > room) {
            result.outputTruncated = true;
        }
    }
    ::close(fds[0]);
    // Without a limit waitForExit always answers a status, so the fallback only satisfies the
    // optional.
    result.exitStatus = waitForExit(spawned.pid, std::nullopt).value_or(-1);
    return result;
}

} // namespace orvane::platform
