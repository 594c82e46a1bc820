#include "widgets/FileDialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <vector>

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

void giveBack(QWidget* opener) {
    if (opener == nullptr || !opener->isVisible()) {
        return;
    }
    QWidget* window = opener->window();
    if (!window->isActiveWindow()) {
        // The window manager gives the keyboard to the window under the closed dialog before Qt
        // has let go of the dialog, and Qt then takes no window for the active one: no key reaches
        // the window, nor the screen reader. It is made the active one again.
        window->activateWindow();
        QApplication::setActiveWindow(window);
    }
    if (opener->isEnabled() && !opener->hasFocus()) {
        opener->setFocus(Qt::OtherFocusReason);
    }
}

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

QAbstractProxyModel* localeColumns(QObject* parent) {
    return new LocaleFileColumns(parent);
}

void prepare(QFileDialog& dialog) {
    dialog.setDirectory(startFolder());
    if (dialog.proxyModel() == nullptr) {
        dialog.setProxyModel(localeColumns(&dialog));
    }
}

void setMessage(QFileDialog& dialog, const QString& text) {
    // Qt's own dialog is built on a grid; its rows move down one to make room for the message.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (grid == nullptr || text.isEmpty()) {
        return;
    }
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Placed> placed;
    for (int index = 0; index < grid->count(); ++index) {
        Placed p{grid->itemAt(index), 0, 0, 1, 1};
        grid->getItemPosition(index, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        placed.push_back(p);
    }
    while (grid->count() > 0) {
        grid->takeAt(0);
    }
    for (const Placed& p : placed) {
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
    }
    auto* message = new QLabel(text, &dialog);
    message->setObjectName("dialogMessage");
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setContentsMargins(0, 0, 0, 6);
    grid->addWidget(message, 0, 0, 1, std::max(1, grid->columnCount()));
}

std::optional<QString> run(QFileDialog& dialog) {
    prepare(dialog);
    // The control that opened the dialog, in the window under it.
    const QPointer<QWidget> opener = QApplication::focusWidget();
    const int answer = dialog.exec();
    dialog.hide();
    giveBack(opener);
    if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString chosen = dialog.selectedFiles().front();
    remember(chosen);
    return chosen;
}

} // namespace orvane::widgets::FileDialogs
