#pragma once
// What every file and folder dialog of the application shares. A dialog opens in the folder chosen
// last in any of them during this run (the folder of a chosen file), else in the user's home, never
// in the process's working folder. Qt's own dialog shows sizes and dates in the application's
// locale (the default QLocale), as it shows its texts in the application's language.
//
// Main thread only.

#include <QString>
#include <optional>

class QAbstractProxyModel;
class QFileDialog;
class QObject;

namespace orvane::widgets::FileDialogs {

// The folder a new dialog opens in.
QString startFolder();
// Remembers the folder of `chosen` (a folder, or a file whose folder it is) for the next dialog.
void remember(const QString& chosen);
// Forgets the folder chosen last (tests).
void forget();

// Opens `dialog` in `startFolder()` and gives Qt's own dialog the application's sizes and dates.
void prepare(QFileDialog& dialog);
// The proxy `prepare` puts over the dialog's file model: the sizes and dates of a `QFileSystemModel`
// source in the application's locale, everything else as the source has it.
QAbstractProxyModel* localeColumns(QObject* parent);
// Puts `text` in the body of Qt's own dialog, above everything else, wrapped to the dialog's width:
// a title bar cuts long instructions off. Call before `run`.
void setMessage(QFileDialog& dialog, const QString& text);
// Prepares and runs `dialog`; the first path chosen (remembered), or nothing when it was cancelled.
// Closed, it gives the keyboard back to the window under it and the focus to the control that
// opened it.
std::optional<QString> run(QFileDialog& dialog);

} // namespace orvane::widgets::FileDialogs
