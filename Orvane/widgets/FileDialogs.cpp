#include "widgets/FileDialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace orvane::widgets::FileDialogs {

namespace {

QString& lastFolder() {
    static QString folder;
    return folder;
}

// Qt's file model writes sizes and dates in the system's locale (often "C" on a plain desktop); this
// proxy writes them in the application's.
class LocaleFileColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    static constexpr int sizeColumn = 1;
    static constexpr int dateColumn = 3;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr || !index.isValid()) {
            return QIdentityProxyModel::data(index, role);
        }
        const QModelIndex source = mapToSource(index);
        if (index.column() == dateColumn) {
            const QDateTime modified = files->lastModified(source);
            return modified.isValid() ? QLocale().toString(modified, QLocale::ShortFormat) : QString();
        }
        if (index.column() == sizeColumn && !files->isDir(source)) {
            return QLocale().formattedDataSize(files->size(source));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QString startFolder() {
    const QString& last = lastFolder();
    if (!last.isEmpty() && QFileInfo(last).isDir()) {
        return last;
    }
    return QDir::homePath();
}

void remember(const QString& chosen) {
    if (chosen.isEmpty()) {
        return;
    }
    const QFileInfo info(chosen);
    lastFolder() = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

void forget() {
    lastFolder().clear();
}

void prepare(QFileDialog& dialog) {
    dialog.setDirectory(startFolder());
    if (dialog.proxyModel() == nullptr) {
        dialog.setProxyModel(new LocaleFileColumns(&dialog));
    }
}

std::optional<QString> run(QFileDialog& dialog) {
    prepare(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString chosen = dialog.selectedFiles().front();
    remember(chosen);
    return chosen;
}

} // namespace orvane::widgets::FileDialogs
