#pragma once
// Pictures of widgets that tests keep for a person to look at; no test asserts on them.

#include "support/TestPaths.h"

#include <QDir>
#include <QString>
#include <QWidget>

namespace orvane::testing {

// Saves a picture of `widget` as `name`.png in the build folder's screenshots/ (or in the folder
// `subfolder` names below the build folder). Returns whether the picture was written.
inline bool saveScreenshot(QWidget& widget, const QString& name,
                           const QString& subfolder = QStringLiteral("screenshots")) {
    const QString folder = QString::fromStdString(buildDir()) + "/" + subfolder;
    QDir().mkpath(folder);
    return widget.grab().save(folder + "/" + name + ".png");
}

} // namespace orvane::testing
