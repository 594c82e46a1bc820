// Qt's own file dialog as the operator sees it: in Portuguese with the texts Qt's catalogue lacks,
// dates and sizes in pt_BR, opened in the home folder or the folder chosen last.

#include "shell/QtTexts.h"
#include "support/ModelTester.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"
#include "widgets/FileDialogs.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvane;
namespace FileDialogs = orvane::widgets::FileDialogs;

namespace {

class QtDialogsInPortuguese : public ::testing::Test {
protected:
    void SetUp() override {
        savedLocale_ = QLocale();
        FileDialogs::forget();
    }
    void TearDown() override {
        // Other tests of this program read Qt's texts as they were.
        for (QTranslator* translator : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QLocale::setDefault(savedLocale_);
        FileDialogs::forget();
    }

private:
    QLocale savedLocale_;
};

} // namespace

TEST_F(QtDialogsInPortuguese, TheFolderDialogSpeaksPortugueseAndOpensWhereItShould) {
    shell::QtTexts::install(*qApp);
    EXPECT_EQ(QLocale().name(), "pt_BR");
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
              "Pasta");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Procurar em:") << "Qt's own catalogue";
    EXPECT_TRUE(shell::QtTexts::missingText("QFileDialog", "Look in:").isEmpty());

    // Never the working folder: the home, then the folder chosen last (of a file, its folder).
    EXPECT_EQ(FileDialogs::startFolder(), QDir::homePath());
    QTemporaryDir scratch;
    ASSERT_TRUE(QDir(scratch.path()).mkpath("noites/2024"));
    QFile clip(scratch.path() + "/noites/clip.mp4");
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.write(QByteArray(2048, 'x'));
    clip.close();
    FileDialogs::remember(clip.fileName());
    EXPECT_EQ(FileDialogs::startFolder(), scratch.path() + "/noites");
    FileDialogs::remember(scratch.path() + "/gone/away.mp4");
    EXPECT_EQ(FileDialogs::startFolder(), QDir::homePath()) << "a folder that is not there is not opened";
    FileDialogs::remember(scratch.path() + "/noites");

    QFileDialog dialog(nullptr, QStringLiteral("Escolha a pasta"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    FileDialogs::prepare(dialog);
    EXPECT_EQ(dialog.directory().absolutePath(), scratch.path() + "/noites");
    dialog.resize(760, 460);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* rows = view->model();
    auto row = [&](const QString& name) {
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < rows->rowCount(root); ++r) {
            if (rows->index(r, 0, root).data().toString() == name) {
                return r;
            }
        }
        return -1;
    };
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return row("2024") >= 0 && row("clip.mp4") >= 0; }));
    const QModelIndex root = view->rootIndex();
    const int folder = row("2024");
    const int file = row("clip.mp4");
    EXPECT_EQ(rows->index(folder, 2, root).data().toString(), "Pasta");
    const QString date = rows->index(file, 3, root).data().toString();
    EXPECT_EQ(date, QLocale(QLocale::Portuguese, QLocale::Brazil)
                        .toString(QFileInfo(clip.fileName()).lastModified(), QLocale::ShortFormat));
    EXPECT_TRUE(date.contains('/')) << date.toStdString();
    EXPECT_EQ(rows->index(file, 1, root).data().toString(),
              QLocale(QLocale::Portuguese, QLocale::Brazil).formattedDataSize(2048));
    orvane::testing::saveScreenshot(dialog, QStringLiteral("folder-dialog-pt-BR"));
}

// Qt's file model kept to the folders on the way to `folder` and below it: the model checker walks
// every folder it can fetch, which from the file system's root is all of it.
class FolderFiles final : public QFileSystemModel {
public:
    explicit FolderFiles(QString folder)
        : folder_(std::move(folder)) {}

    bool hasChildren(const QModelIndex& parent) const override {
        return onTheWay(parent) && QFileSystemModel::hasChildren(parent);
    }
    bool canFetchMore(const QModelIndex& parent) const override {
        return onTheWay(parent) && QFileSystemModel::canFetchMore(parent);
    }

private:
    bool onTheWay(const QModelIndex& index) const {
        if (!index.isValid()) {
            return true;
        }
        const QString path = filePath(index);
        const QString below = path.endsWith('/') ? path : path + '/';
        return folder_ == path || folder_.startsWith(below) || path.startsWith(folder_ + '/');
    }

    QString folder_;
};

// The columns' proxy under Qt's model checker (fatal mode) while the folder's rows come in, a file
// is made, one is renamed and one removed, and another folder is loaded: every signal the file model
// sends through it keeps its indexes, parents and counts whole; the sizes are written in pt_BR.
TEST_F(QtDialogsInPortuguese, TheColumnsProxyPassesTheFileModelsChangesOnWhole) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QTemporaryDir scratch;
    ASSERT_TRUE(QDir(scratch.path()).mkpath("noites/2024"));
    const QString noites = scratch.path() + "/noites";
    QFile clip(noites + "/clip.mp4");
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.write(QByteArray(2048, 'x'));
    clip.close();

    FolderFiles files(noites);
    QAbstractProxyModel* columns = FileDialogs::localeColumns(&files);
    columns->setSourceModel(&files);
    orvane::testing::checkModel(*columns);
    const QModelIndex folder = columns->mapFromSource(files.setRootPath(noites));
    const auto row = [&](const QString& name) {
        for (int r = 0; r < columns->rowCount(folder); ++r) {
            if (columns->index(r, 0, folder).data().toString() == name) {
                return r;
            }
        }
        return -1;
    };
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return row("2024") >= 0 && row("clip.mp4") >= 0; }));
    EXPECT_EQ(columns->index(row("clip.mp4"), 1, folder).data().toString(),
              QLocale(QLocale::Portuguese, QLocale::Brazil).formattedDataSize(2048));

    QFile later(noites + "/later.mp4");
    ASSERT_TRUE(later.open(QIODevice::WriteOnly));
    later.close();
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return row("later.mp4") >= 0; }));
    ASSERT_TRUE(QFile::rename(noites + "/later.mp4", noites + "/renamed.mp4"));
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return row("renamed.mp4") >= 0 && row("later.mp4") < 0; }));
    ASSERT_TRUE(clip.remove());
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return row("clip.mp4") < 0; }));

    QFile inside(noites + "/2024/inside.mp4");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    const QModelIndex year = columns->mapFromSource(files.setRootPath(noites + "/2024"));
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return columns->rowCount(year) == 1; }));
    EXPECT_EQ(columns->index(0, 0, year).data().toString(), "inside.mp4");
}

// What to choose is said in the dialog's body, whole, above the folders: a title bar cuts a long
// text at the window's width.
TEST_F(QtDialogsInPortuguese, TheFolderDialogSaysWhatToChooseInItsBody) {
    const QString message = QStringLiteral(
        "Escolha a pasta para exportar o clipe e o sidecar JSON de Luz em movimento 15/06 04:49. Limite por "
        "clipe: 8,59 GB.");
    QFileDialog dialog(nullptr, QStringLiteral("Exportar"));
    FileDialogs::setMessage(dialog, message);
    dialog.resize(640, 420);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    auto* shown = dialog.findChild<QLabel*>(QStringLiteral("dialogMessage"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), message);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Exportar")) << "the title bar only names the action";
    // Whole inside the dialog, wrapped over as many lines as it needs.
    const QRect inDialog(shown->mapTo(&dialog, QPoint(0, 0)), shown->size());
    EXPECT_TRUE(dialog.rect().contains(inDialog));
    EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
    auto* folders = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(folders, nullptr);
    EXPECT_LE(inDialog.bottom(), folders->mapTo(&dialog, QPoint(0, 0)).y()) << "above the folders";
}

// Closed, a dialog gives the keyboard back to the window it was opened from, with the focus on the
// control that opened it: a window manager could hand that window the keyboard while Qt still held
// the dialog, and Qt then took no window for the active one, so no key reached the application.
TEST_F(QtDialogsInPortuguese, AClosedDialogGivesTheKeyboardBackToTheControlThatOpenedIt) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* choose = new QPushButton(QStringLiteral("Escolher arquivo…"), &window);
    column->addWidget(field);
    column->addWidget(choose);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    choose->setFocus(Qt::TabFocusReason);

    QFileDialog dialog(&window, QStringLiteral("Escolha um vídeo"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QTimer::singleShot(0, &dialog, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // While it is shown, the window under it loses its focus to the dialog's widgets.
        field->setFocus(Qt::OtherFocusReason);
        dialog.reject();
    });
    EXPECT_EQ(FileDialogs::run(dialog), std::nullopt);
    EXPECT_TRUE(window.isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), choose);
}
