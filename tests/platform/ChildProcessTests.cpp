/*
 * Starts real child processes, chiefly `/bin/sh` scripts, and checks what comes back about them.
 * `runCapturingOutput` covers start, output and exit status in one call, while `spawn` hands over
 * a pid that `waitForExit` then follows. A death by signal is expected as 128 plus the signal
 * number in both routes.
 */
#include "platform/ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using orvane::platform::ChildOptions;
using orvane::platform::ChildProcess;

namespace {

ChildOptions shell(const std::string& script) {
    ChildOptions options;
    options.program = "/bin/sh";
    options.arguments = {"-c", script};
    return options;
}

} // namespace

TEST(ChildProcessTest, ChildGetsOnlyItsStandardStreams) {
    // A descriptor this process holds open without close-on-exec.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // Below 3 it would be a standard stream, which the child has anyway. An inherited 3 would push
    // `ls` on to 4 and add a line to the output.
    ASSERT_GE(leaked, 3);
    const auto result = ChildProcess::runCapturingOutput(shell("ls /proc/self/fd"), 4096);
    ::close(leaked);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 0);
    // 0, 1, 2 and the descriptor ls opens to read the folder.
    EXPECT_EQ(result.output, "0\n1\n2\n3\n");
}

TEST(ChildProcessTest, EnvironmentFolderAndExitStatus) {
    ChildOptions options = shell("echo \"$ONLY\" \"$(pwd)\"; exit 5");
    options.environment = orvane::platform::ProcessEnvironment{{"ONLY", "this"}};
    options.workingDirectory = "/tmp";
    const auto result = ChildProcess::runCapturingOutput(options, 4096);
    EXPECT_EQ(result.output, "this /tmp\n");
    EXPECT_EQ(result.exitStatus, 5);

    EXPECT_EQ(ChildProcess::runCapturingOutput(shell("kill -9 $$"), 16).exitStatus, 128 + 9);
}

TEST(ChildProcessTest, OutputIsCappedAndTheRestDrained) {
    // 100000 bytes exceed the 64 KiB a Linux pipe holds by default, so `head` would block if
    // reading stopped at the 1000 bytes kept.
    const auto result =
        ChildProcess::runCapturingOutput(shell("head -c 100000 /dev/zero; echo end >&2"), 1000);
    EXPECT_EQ(result.output.size(), 1000);
    EXPECT_TRUE(result.outputTruncated);
    EXPECT_EQ(result.exitStatus, 0);
}

TEST(ChildProcessTest, ProgramThatCannotStart) {
    ChildOptions options;
    options.program = "/nonexistent/program";
    const auto spawned = ChildProcess::spawn(options);
    EXPECT_FALSE(spawned.started());
    EXPECT_FALSE(spawned.error.empty());
    EXPECT_FALSE(ChildProcess::runCapturingOutput(options, 16).started);
}

TEST(ChildProcessTest, WaitingWithALimit) {
    const auto spawned = ChildProcess::spawn(shell("sleep 5"));
    ASSERT_TRUE(spawned.started());
    // No value means the child still runs. Its status stays uncollected, so the pid remains valid
    // for the signal and the second wait.
    EXPECT_EQ(ChildProcess::waitForExit(spawned.pid, std::chrono::milliseconds(200)), std::nullopt);
    ::kill(spawned.pid, SIGTERM);
    EXPECT_EQ(ChildProcess::waitForExit(spawned.pid, std::chrono::seconds(5)), 128 + SIGTERM);
}
