// Shared main of the Qt test executables: one QApplication on the offscreen platform, then every
// GoogleTest case of the executable.

#include "platform/ApplicationTeardown.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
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
