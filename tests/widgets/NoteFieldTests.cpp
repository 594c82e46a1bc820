// The multi-line field takes text from the clipboard and refuses a source with no text, whatever
// holds it, where Qt's own insertion ends the process on an empty clipboard.

#include "support/EmptyPaste.h"
#include "widgets/NoteField.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using orvane::widgets::NoteField;

namespace {

// The field with its insertion reachable as a paste reaches it.
class OpenNoteField : public NoteField {
public:
    using NoteField::canInsertFromMimeData;
    using NoteField::insertFromMimeData;
};

// A case holds a function that makes its source, not the source itself: a unique_ptr member could
// not be copied out of the initializer list that fills the vector.
struct PasteCase {
    const char* name;
    std::function<std::unique_ptr<QMimeData>()> make;
    bool taken;
    QString after;
};

TEST(NoteField, TakesOnlyASourceWithTextInIt) {
    const std::vector<PasteCase> cases{
        {"null", [] { return std::unique_ptr<QMimeData>(); }, false, "poste"},
        {"no format", [] { return std::make_unique<QMimeData>(); }, false, "poste"},
        {"a picture alone",
         [] {
             auto data = std::make_unique<QMimeData>();
             data->setImageData(QImage(4, 4, QImage::Format_RGB32));
             return data;
         },
         false, "poste"},
        {"rich text with its plain text",
         [] {
             auto data = std::make_unique<QMimeData>();
             // The HTML has no leading space and the plain text has one, so "poste luz" can only
             // come from the plain text; inserting the HTML would give "posteluz".
             data->setHtml("<b>luz</b>");
             data->setText(" luz");
             return data;
         },
         true, "poste luz"},
        {"plain text",
         [] {
             auto data = std::make_unique<QMimeData>();
             data->setText(" de luz\nna rua");
             return data;
         },
         true, "poste de luz\nna rua"},
    };
    for (const PasteCase& paste : cases) {
        SCOPED_TRACE(paste.name);
        OpenNoteField field;
        field.setPlainText("poste");
        // setPlainText() leaves the cursor at the start, where " luz" would give " luzposte".
        field.moveCursor(QTextCursor::End);
        const std::unique_ptr<QMimeData> source = paste.make();
        EXPECT_EQ(field.canInsertFromMimeData(source.get()), paste.taken);
        // Called even when the line above answered false, so the insertion has to refuse a null or
        // textless source by itself and not count on the caller having asked first.
        field.insertFromMimeData(source.get());
        EXPECT_EQ(field.toPlainText(), paste.after);
    }
}

TEST(NoteField, AnEmptyClipboardLeavesTheFieldAndCopiedTextIsPasted) {
    NoteField field;
    // The checks below need the field to come out of this holding "Nuvem baixa." with the cursor
    // at its end, as the pasted text is expected right after it.
    orvane::testing::expectEmptyPastesKeepTheText(&field);

    QApplication::clipboard()->setText(QStringLiteral(" Passou rápido."));
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.toPlainText(), QStringLiteral("Nuvem baixa. Passou rápido."));

    // The clipboard still holds the text just pasted, so an unchanged field here is due to the
    // read-only state and not to an empty clipboard.
    field.setReadOnly(true);
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.toPlainText(), QStringLiteral("Nuvem baixa. Passou rápido."));
}

} // namespace
