#pragma once
// Starting outside programs: the engine's interpreter, the project's scripts and the small command
// line tools (curl, sqlite3, systemctl).
//
// A child gets exactly the descriptors named in its `ChildOptions` as its standard input, output and
// error; every other descriptor of this process is closed in the child, so no pipe or file of the
// application leaks into a program that may outlive it. Signal dispositions and the signal mask are
// reset to their defaults.
//
// Everything here blocks its caller and belongs on a background thread (QtConcurrent); nothing
// touches Qt objects.

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvane::platform {

using ProcessEnvironment = std::map<std::string, std::string>;

// Where one standard stream of a child goes.
struct StreamTarget {
    enum class Kind { nullDevice, descriptor };
    Kind kind = Kind::nullDevice;
    int descriptor = -1;

    static StreamTarget null() { return {}; }
    // The child gets its own copy of `fd`; the caller keeps (and closes) its own.
    static StreamTarget file(int fd) { return {Kind::descriptor, fd}; }
};

struct ChildOptions {
    std::string program;
    // Without the program's own name.
    std::vector<std::string> arguments;
    // Nothing: this process's working folder.
    std::optional<std::string> workingDirectory;
    // Nothing: this process's own environment.
    std::optional<ProcessEnvironment> environment;
    StreamTarget input;
    StreamTarget output;
    StreamTarget error;
    // The child leads a session of its own, so signals meant for the application's terminal or
    // process group never reach it.
    bool newSession = false;
};

// A started child, or why it could not be started.
struct SpawnResult {
    pid_t pid = -1;
    // The system's description of the failure (English: for the log).
    std::string error;
    // The failure's errno value (0 when started).
    int errorNumber = 0;

    bool started() const { return pid > 0; }
};

// How a child ended: its exit status, or 128 plus the signal that ended it.
using ExitStatus = int;

// The result of running a tool to its end with its standard output captured.
struct RunResult {
    bool started = false;
    std::string startError;
    ExitStatus exitStatus = -1;
    // At most the cap given to `runCapturingOutput`; the rest is read and dropped.
    QByteArray output;
    bool outputTruncated = false;
};

class ChildProcess {
public:
    ChildProcess() = delete;

    // This process's environment.
    static ProcessEnvironment currentEnvironment();

    // Starts the child and returns at once.
    static SpawnResult spawn(const ChildOptions& options);

    // Waits until the child ends, at most `limit` (nothing: without limit), looking every
    // `pollInterval`. Nothing when it still runs; then it is still this caller's to reap.
    static std::optional<ExitStatus>
    waitForExit(pid_t pid, std::optional<std::chrono::milliseconds> limit,
                std::chrono::milliseconds pollInterval = std::chrono::milliseconds(100));

    // Collects the child's exit in the background, so that a child nobody waits for never stays
    // behind as a zombie; the child itself is left alone.
    static void reapWhenDone(pid_t pid);

    // Runs the program to its end with its standard output in a pipe; standard input and error go
    // where the options say (its `output` is ignored). Keeps at most `maxOutputBytes` of the output.
    static RunResult runCapturingOutput(ChildOptions options, std::int64_t maxOutputBytes);
};

} // namespace orvane::platform
