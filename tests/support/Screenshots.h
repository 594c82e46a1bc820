#pragma once
// Pictures of widgets that tests keep for a person to look at; no test asserts on them.

#include "support/TestPaths.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>

namespace orvane::testing {

// The folder `subfolder` (made if missing) where a test keeps its pictures: below the folder that
// ORVANE_TEST_PICTURES names when a person asks for them, else below a temporary folder of this
// test process that goes when it ends. A test never writes into the build or source folder.
inline QString picturesDir(const QString& subfolder) {
    QString root = qEnvironmentVariable("ORVANE_TEST_PICTURES");
    if (root.isEmpty()) {
        static QTemporaryDir own(QDir::tempPath() + QStringLiteral("/orvane-test-pictures-XXXXXX"));
        root = own.path();
    }
    const QString folder = root + u'/' + subfolder;
    QDir().mkpath(folder);
    return folder;
}

// Saves a picture of `widget` as `name`.png in the pictures' folder `subfolder`. Returns whether the
// picture was written.
inline bool saveScreenshot(QWidget& widget, const QString& name,
                           const QString& subfolder = QStringLiteral("screenshots")) {
    return widget.grab().save(picturesDir(subfolder) + "/" + name + ".png");
}

} // namespace orvane::testing
