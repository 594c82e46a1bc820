#pragma once
// Qt's own texts in Brazilian Portuguese: the standard buttons, the file dialog, the network errors.
// The default locale becomes pt_BR, Qt's "qtbase_pt_BR" catalogue is loaded from Qt's translations
// folder, and the few texts of Qt's dialogs that catalogue lacks come from a small table of our own.

#include <QString>

class QCoreApplication;

namespace orvane::shell::QtTexts {

// Sets the default locale and installs both translators on `application` (which owns them).
// False when Qt's catalogue could not be loaded; the table of our own is installed all the same.
bool install(QCoreApplication& application);

// What the table of our own says for a Qt text; empty when it has no line for it.
QString missingText(const char* context, const char* sourceText);

} // namespace orvane::shell::QtTexts
