// Shared main of the Qt test executables: one QApplication on the offscreen platform, then every
// GoogleTest case of the executable.
//
// Each test process gets configuration, data, cache, state and runtime folders of its own in a
// temporary folder, so that nothing a test does (a file dialog's history, the private folder, a
// single-instance socket) lands in the user's folders or meets another run of the suite.

#include "platform/ApplicationTeardown.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <utility>

namespace {

// False when the folders could not be made; the tests then run with the folders they were given.
bool useOwnUserFolders(const QTemporaryDir& scratch) {
    if (!scratch.isValid()) {
        return false;
    }
    const QDir base(scratch.path());
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},  {"XDG_CACHE_HOME", "cache"},
        {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "run"},
    };
    for (const auto& [variable, name] : folders) {
        const QString path = base.filePath(QString::fromLatin1(name));
        if (!base.mkpath(path) ||
            !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            return false;
        }
        qputenv(variable, QFile::encodeName(path));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/orvane-test-folders-XXXXXX"));
    if (!useOwnUserFolders(scratch)) {
        fprintf(stderr, "Could not make the test's own user folders; using the ones given.\n");
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("orvane-tests");
    testing::InitGoogleMock(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // As the application does at its end: what a test left running on the network ends while the
    // application object still exists.
    orvane::platform::ApplicationTeardown::run();
    return status;
}
