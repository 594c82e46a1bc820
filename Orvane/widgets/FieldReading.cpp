#include "widgets/FieldReading.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <algorithm>

namespace orvane::widgets {

namespace {

class FieldInterface final : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
public:
    explicit FieldInterface(QLineEdit* field)
        : QAccessibleWidget(field, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        QString shown = t == QAccessible::Value ? valueText() : QString();
        if (shown.isEmpty()) {
            shown = QAccessibleWidget::text(t);
        }
        if (shown.isEmpty() && t == QAccessible::Description) {
            shown = field()->placeholderText();
        }
        // A screen reader reads an empty field by its name alone: it is told that it is empty
        // (unless the field says something of its own, such as what is wrong with it).
        if (t == QAccessible::Description && field()->text().isEmpty() &&
            field()->accessibleDescription().isEmpty()) {
            shown = shown.isEmpty()
                        ? QString::fromUtf8(FieldReading::emptyWord) + u'.'
                        : QString::fromUtf8(FieldReading::emptyWord) + QStringLiteral(". ") + shown;
        }
        return shown;
    }

    void setText(QAccessible::Text t, const QString& text) override {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
        } else if (!field()->isReadOnly()) {
            field()->setText(text);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = field()->isReadOnly();
        state.passwordEdit = field()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        return state;
    }

    // Selection and caret.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && field()->hasSelectedText()) {
            *start = field()->selectionStart();
            *end = field()->selectionEnd();
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) {
            field()->deselect();
        }
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) {
            field()->setSelection(start, end - start);
        }
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }

    // The text as shown.
    QString text(int start, int end) const override {
        const QString shown = valueText();
        start = std::clamp(start, 0, int(shown.size()));
        end = std::clamp(end, start, int(shown.size()));
        return shown.mid(start, end - start);
    }
    int characterCount() const override { return int(valueText().size()); }

    // A field holds one line: a sentence, a paragraph or a line of it is the whole text (Qt's own
    // search for a sentence's end does not end on a single line).
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override {
        if (!wholeLine(boundary)) {
            return QAccessibleTextInterface::textAtOffset(offset, boundary, start, end);
        }
        const int count = characterCount();
        if (offset < 0 || offset > count) {
            *start = *end = -1;
            return {};
        }
        *start = 0;
        *end = count;
        return valueText();
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override {
        if (!wholeLine(boundary)) {
            return QAccessibleTextInterface::textBeforeOffset(offset, boundary, start, end);
        }
        *start = *end = -1;
        return {};
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override {
        if (!wholeLine(boundary)) {
            return QAccessibleTextInterface::textAfterOffset(offset, boundary, start, end);
        }
        *start = *end = -1;
        return {};
    }

    QRect characterRect(int offset) const override {
        const QString shown = valueText();
        if (offset < 0 || offset >= shown.size()) {
            return {};
        }
        // Measured from the caret, which Qt places where the field has scrolled its text to.
        const QFontMetrics metrics(field()->font());
        const QRect caret = field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int caretAt = std::clamp(field()->cursorPosition(), 0, int(shown.size()));
        const int x = caret.center().x() + metrics.horizontalAdvance(shown.left(offset)) -
                      metrics.horizontalAdvance(shown.left(caretAt));
        const QRect local(x, caret.top(), metrics.horizontalAdvance(shown.at(offset)), caret.height());
        return QRect(field()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = field()->mapFromGlobal(point);
        return field()->rect().contains(local) ? field()->cursorPositionAt(local) : -1;
    }
    void scrollToSubstring(int start, int end) override {
        field()->setCursorPosition(end);
        field()->setCursorPosition(start);
    }

    // One run of no attributes over the whole text, wherever the question falls.
    QString attributes(int offset, int* start, int* end) const override {
        const int count = characterCount();
        if (offset < 0 || offset > count) {
            *start = *end = -1;
            return {};
        }
        *start = 0;
        *end = count;
        return {};
    }

    // Edits, as typed: a read-only field takes none.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        if (field()->isReadOnly()) {
            return;
        }
        QString now = field()->text();
        start = std::clamp(start, 0, int(now.size()));
        end = std::clamp(end, start, int(now.size()));
        field()->setText(now.replace(start, end - start, text));
    }

private:
    QLineEdit* field() const { return static_cast<QLineEdit*>(object()); }

    static bool wholeLine(QAccessible::TextBoundaryType boundary) {
        return boundary == QAccessible::SentenceBoundary || boundary == QAccessible::ParagraphBoundary ||
               boundary == QAccessible::LineBoundary || boundary == QAccessible::NoBoundary;
    }

    QString valueText() const {
        switch (field()->echoMode()) {
        case QLineEdit::Normal:
            return field()->text();
        case QLineEdit::NoEcho:
            return {};
        default:
            return QString(field()->text().size(), u'*');
        }
    }
};

constexpr const char* kWatchedEmpty = "orvaneFieldEmpty";

// A field that becomes empty or stops being so tells assistive technology that its description
// changed (it says "Vazio" while empty).
void watchEmptiness(QLineEdit* field) {
    if (field->property(kWatchedEmpty).isValid()) {
        return;
    }
    field->setProperty(kWatchedEmpty, field->text().isEmpty());
    QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString& text) {
        if (field->property(kWatchedEmpty).toBool() == text.isEmpty()) {
            return;
        }
        field->setProperty(kWatchedEmpty, text.isEmpty());
        if (QAccessible::isActive()) {
            QAccessibleEvent event(field, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        }
    });
}

QAccessibleInterface* fieldFactory(const QString&, QObject* object) {
    if (auto* field = qobject_cast<QLineEdit*>(object)) {
        watchEmptiness(field);
        return new FieldInterface(field);
    }
    return nullptr;
}

} // namespace

void FieldReading::install() {
    static const bool installed = [] {
        QAccessible::installFactory(fieldFactory);
        return true;
    }();
    (void)installed;
}

} // namespace orvane::widgets
