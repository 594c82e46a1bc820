/*
 * Inserts pasted or dropped data through a text cursor, as plain text, after one shared check of
 * the source.
 */
#include "widgets/NoteField.h"

#include <QMimeData>
#include <QTextCursor>

namespace orvane::widgets {

NoteField::NoteField(QWidget* parent)
    : QPlainTextEdit(parent) {}

bool NoteField::takes(const QMimeData* source) {
    return source != nullptr && !source->formats().isEmpty() && source->hasText();
}

bool NoteField::canInsertFromMimeData(const QMimeData* source) const {
    return takes(source);
}

void NoteField::insertFromMimeData(const QMimeData* source) {
    // A QTextCursor edits the document even when the widget is read-only, so that is checked here.
    if (!takes(source) || isReadOnly()) {
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.insertText(source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace orvane::widgets
