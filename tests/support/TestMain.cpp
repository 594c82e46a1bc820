// Shared main of the Qt test executables: one QApplication on the offscreen platform, then every
// GoogleTest case of the executable.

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
    return RUN_ALL_TESTS();
}
