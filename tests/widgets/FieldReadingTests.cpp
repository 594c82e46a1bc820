// What a line edit tells assistive technology of its text: one run of attributes over the whole
// text wherever it is asked (a reader that reads by runs dropped the last character of an empty
// run), the shown text (stars for a password), the placeholder as its description, and edits only
// where the operator could type.

#include "widgets/FieldReading.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

using orvane::widgets::FieldReading;

namespace {

struct FieldCase {
    const char* label;
    QString text;
    QLineEdit::EchoMode echo;
    QString shown;
};

TEST(FieldReading, EveryQuestionOnTheTextFallsInOneRunOverTheWholeShownText) {
    FieldReading::install();
    const FieldCase cases[] = {
        {"plain", QStringLiteral("Este computador"), QLineEdit::Normal, QStringLiteral("Este computador")},
        {"address", QStringLiteral("127.0.0.1"), QLineEdit::Normal, QStringLiteral("127.0.0.1")},
        {"password", QStringLiteral("segredo"), QLineEdit::Password, QStringLiteral("*******")},
        {"empty", QString(), QLineEdit::Normal, QString()},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.label);
        QLineEdit field(c.text);
        field.setEchoMode(c.echo);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&field);
        ASSERT_NE(read, nullptr);
        QAccessibleTextInterface* text = read->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(read->role(), QAccessible::EditableText);
        EXPECT_EQ(read->state().passwordEdit, c.echo != QLineEdit::Normal);
        EXPECT_EQ(read->text(QAccessible::Value), c.shown);
        const int count = int(c.shown.size());
        ASSERT_EQ(text->characterCount(), count);
        EXPECT_EQ(text->text(0, count), c.shown);
        for (const int offset : {0, count / 2, std::max(count - 1, 0), count}) {
            int start = -2;
            int end = -2;
            text->attributes(offset, &start, &end);
            EXPECT_EQ(start, 0) << offset;
            EXPECT_EQ(end, count) << offset;
        }
        int start = -2;
        int end = -2;
        for (const QAccessible::TextBoundaryType whole :
             {QAccessible::SentenceBoundary, QAccessible::LineBoundary}) {
            EXPECT_EQ(text->textAtOffset(count / 2, whole, &start, &end), c.shown);
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, count);
            EXPECT_EQ(text->textAfterOffset(0, whole, &start, &end), QString());
        }
        if (count > 0) {
            EXPECT_EQ(text->textAtOffset(0, QAccessible::CharBoundary, &start, &end), c.shown.left(1));
        }
    }
}

TEST(FieldReading, ThePlaceholderDescribesAFieldWithoutADescriptionAndEditsNeedAWritableField) {
    FieldReading::install();
    QLineEdit field;
    field.setPlaceholderText(QStringLiteral("Bearer token"));
    field.setAccessibleName(QStringLiteral("Token do motor"));
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&field);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Token do motor"));
    // Empty, it says so before its placeholder; with text, the placeholder alone.
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("Vazio. Bearer token"));
    field.setText(QStringLiteral("x"));
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("Bearer token"));
    field.clear();
    QLineEdit bare;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&bare)->text(QAccessible::Description),
              QStringLiteral("Vazio."));
    // A description of its own (what is wrong with it) is read as it is.
    field.setAccessibleDescription(QStringLiteral("Guardado no chaveiro do sistema"));
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("Guardado no chaveiro do sistema"));

    QAccessibleEditableTextInterface* edit = read->editableTextInterface();
    ASSERT_NE(edit, nullptr);
    edit->insertText(0, QStringLiteral("abc"));
    edit->replaceText(1, 2, QStringLiteral("XY"));
    EXPECT_EQ(field.text(), QStringLiteral("aXYc"));
    field.setReadOnly(true);
    edit->deleteText(0, 4);
    EXPECT_EQ(field.text(), QStringLiteral("aXYc"));
    EXPECT_TRUE(read->state().readOnly);
}

} // namespace
