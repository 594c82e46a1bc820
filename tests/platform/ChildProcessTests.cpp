#include "platform/ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using orvane::platform::ChildProcess;
using orvane::platform::ProcessSpec;

namespace {

ProcessSpec shell(const std::string& script) {
    ProcessSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", script};
    return spec;
}

} // namespace

TEST(ChildProcessTest, ChildGetsOnlyItsStandardStreams) {
    // A descriptor this process holds open without close-on-exec.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    const auto result = ChildProcess::runCapturingOutput(shell("ls /proc/self/fd"), 4096);
    ::close(leaked);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 0);
    // 0, 1, 2 and the descriptor ls opens to read the folder.
    EXPECT_EQ(result.output, "0\n1\n2\n3\n");
}

TEST(ChildProcessTest, EnvironmentFolderAndExitStatus) {
    ProcessSpec spec = shell("echo \"$ONLY\" \"$(pwd)\"; exit 5");
    spec.environment = orvane::platform::ProcessEnvironment{{"ONLY", "this"}};
    spec.workingDirectory = "/tmp";
    const auto result = ChildProcess::runCapturingOutput(spec, 4096);
    EXPECT_EQ(result.output, "this /tmp\n");
    EXPECT_EQ(result.exitStatus, 5);

    EXPECT_EQ(ChildProcess::runCapturingOutput(shell("kill -9 $$"), 16).exitStatus, 128 + 9);
}

TEST(ChildProcessTest, OutputIsCappedAndTheRestDrained) {
    const auto result =
        ChildProcess::runCapturingOutput(shell("head -c 100000 /dev/zero; echo end >&2"), 1000);
    EXPECT_EQ(result.output.size(), 1000);
    EXPECT_TRUE(result.outputTruncated);
    EXPECT_EQ(result.exitStatus, 0);
}

TEST(ChildProcessTest, ProgramThatCannotStart) {
    ProcessSpec spec;
    spec.program = "/nonexistent/program";
    const auto spawned = ChildProcess::spawn(spec);
    EXPECT_FALSE(spawned.started());
    EXPECT_FALSE(spawned.error.empty());
    EXPECT_FALSE(ChildProcess::runCapturingOutput(spec, 16).started);
}

TEST(ChildProcessTest, WaitingWithALimit) {
    const auto spawned = ChildProcess::spawn(shell("sleep 5"));
    ASSERT_TRUE(spawned.started());
    EXPECT_EQ(ChildProcess::waitForExit(spawned.pid, std::chrono::milliseconds(200)), std::nullopt);
    ::kill(spawned.pid, SIGTERM);
    EXPECT_EQ(ChildProcess::waitForExit(spawned.pid, std::chrono::seconds(5)), 128 + SIGTERM);
}
