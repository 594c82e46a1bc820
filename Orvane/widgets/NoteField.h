#pragma once
// A multi-line text field that takes only text.
//
// A paste, a drop or Ctrl+V inserts what the clipboard holds as plain text; a source that is null,
// holds no format at all or holds no text is refused and changes nothing. Qt's own insertion path
// of this version ends the process on an empty clipboard, so every multi-line field of the
// application is one of these.

#include <QPlainTextEdit>

class QMimeData;

namespace orvane::widgets {

class NoteField : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit NoteField(QWidget* parent = nullptr);

    // Whether `source` is something the field takes: a source with text in it.
    static bool takes(const QMimeData* source);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace orvane::widgets
