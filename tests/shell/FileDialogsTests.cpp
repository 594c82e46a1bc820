// Qt's own file dialog as the operator sees it: in Portuguese with the texts Qt's catalogue lacks,
// dates and sizes in pt_BR, opened in the home folder or the folder chosen last.

#include "shell/QtTexts.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"
#include "widgets/FileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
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
