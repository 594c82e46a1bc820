#pragma once
// What every settings tab is built from: a scrolling page of titled sections, caption lines,
// labelled values, numeric fields in the Brazilian format and a row of buttons.

#include "widgets/Symbols.h"

#include <QColor>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QScrollArea>
#include <QString>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QHBoxLayout;

namespace orvane::settings {

// A tab's page: a scroll area (no frame, its background the window's) holding a column of
// sections, with the room left at the bottom.
class FormPage : public QScrollArea {
    Q_OBJECT
public:
    explicit FormPage(QWidget* parent = nullptr);
    // A page that fills `tab` whole: the tab's one child, without margins.
    static FormPage* filling(QWidget* tab);
    // A section of the page: the column of its panel and its title (none for an untitled one).
    struct Section {
        QVBoxLayout* column = nullptr;
        QLabel* title = nullptr;
    };
    // A new section: its title (a label named "sectionTitle") over a panel, appended to the page's
    // column. `name` names the section.
    Section section(const QString& title, const char* name = nullptr);
    // Ends the column; call once every section is added.
    void finish();
    QWidget* body() const { return body_; }

private:
    QWidget* body_;
    QVBoxLayout* column_;
};

// A help caption, wrapped: caption font, `color` (the quiet colour by default), plain text.
QLabel* caption(const QString& text, QVBoxLayout* into, const char* name = nullptr);
QLabel* caption(const QString& text, const QColor& color, QVBoxLayout* into, const char* name = nullptr);

// A label at the leading edge and its value at the trailing edge.
class LabeledValue : public QWidget {
    Q_OBJECT
public:
    LabeledValue(const QString& label, const QString& value = {}, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    void setValue(const QString& value);
    QString label() const;
    QString value() const;
    QLabel* valueView() const { return value_; }

private:
    QLabel* label_;
    QLabel* value_;
};

LabeledValue* labeledValue(const QString& label, QVBoxLayout* into, const char* name);

// A row: a label at the leading edge, then `control`. For a `NumberField` the row is followed by
// the field's problem line. Gives the row and its label.
struct ControlRow {
    QHBoxLayout* row = nullptr;
    QLabel* label = nullptr;
};
ControlRow controlRow(const QString& label, QWidget* control, QVBoxLayout* into);
// A label on a line of its own, then `control` under it at the leading edge: for a control whose
// value is a sentence, too long to share a line with its label.
void controlColumn(const QString& label, QWidget* control, QVBoxLayout* into);

// A check box named `name`, on a line of its own.
QCheckBox* toggle(const QString& title, QVBoxLayout* into, const char* name);

// A number typed and shown in the Brazilian format (decimal comma, no grouping). Text that does not
// read as a number, a number outside the field's range, or one its rule refuses, is not taken: the
// field keeps its previous number, and its problem line (under the row) says why, with the range for
// a number outside it or the rule's own sentence. The line follows what the operator types, is the
// field's accessible description (read with the field), and is cleared when the field shows a value
// of its own.
class NumberField : public QDoubleSpinBox {
    Q_OBJECT
public:
    // What a field's value must satisfy beyond its range: the sentence that says why a number is
    // refused, or nothing when it is taken.
    using Rule = std::function<std::optional<std::string>(double)>;

    explicit NumberField(int decimals = 6, QWidget* parent = nullptr);
    void setRule(Rule rule) { rule_ = std::move(rule); }
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& position) const override;

    // Why `text` is not taken, or nothing when it is (or is on its way: empty, a lone minus sign).
    std::optional<QString> problemWith(const QString& text) const;
    // The line under the row; hidden while there is no problem.
    QLabel* problemLine() const { return problemLine_; }
    // Hides the line: the field shows a value that it did not get from the operator.
    void clearProblem();

private:
    void showProblem(const std::optional<QString>& problem);

    QLabel* problemLine_;
    Rule rule_;
};

// The symbol-and-text warning row ("exclamationmark.triangle" and friends) in `color`: the row and
// its text (a label named "text").
struct SymbolRow {
    QWidget* row = nullptr;
    QLabel* text = nullptr;
};
SymbolRow symbolRow(const widgets::SymbolName& symbol, const QString& text, const QColor& color,
                    const QFont& font, QVBoxLayout* into, const char* name = nullptr);

} // namespace orvane::settings
