#pragma once
// Small fixtures of the launcher tests: executable scripts in a temporary folder, blocking launcher
// calls run off the main thread while the test's servers go on answering, and the launcher's
// programs and bundle put back after each test.

#include "local-engine/EngineLauncher.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QFuture>
#include <QString>
#include <QtConcurrent/QtConcurrent>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace orvane::testing {

// Writes an executable shell script (with a "#!/bin/sh" line unless `body` brings its own).
inline void writeScript(const std::filesystem::path& path, const std::string& body) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path);
    if (body.rfind("#!", 0) != 0) {
        out << "#!/bin/sh\n";
    }
    out << body;
    out.close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `work` on a pool thread and keeps the main event loop turning until it is done.
template <class F>
auto offMainThread(F work, std::chrono::milliseconds limit = std::chrono::milliseconds(30000)) {
    QFuture<std::invoke_result_t<F>> future = QtConcurrent::run(std::move(work));
    const bool done = waitUntil([&] { return future.isFinished(); }, limit);
    EXPECT_TRUE(done) << "the launcher did not return in time";
    future.waitForFinished();
    return future.result();
}

// Puts the launcher's programs and bundle back as they were.
class LauncherSettingsGuard {
public:
    LauncherSettingsGuard()
        : tools_(local_engine::EngineLauncher::tools()) {}
    ~LauncherSettingsGuard() {
        local_engine::EngineLauncher::setTools(tools_);
        local_engine::EngineLauncher::setBundlePath(std::nullopt);
    }

private:
    local_engine::EngineLauncher::Tools tools_;
};

} // namespace orvane::testing
