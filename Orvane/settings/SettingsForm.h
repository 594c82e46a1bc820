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
    // A new section: its title (none for an untitled one, else a label named "sectionTitle") over a
    // panel, appended to the column; answers the panel's column. `name` names the section.
    QVBoxLayout* section(const QString& title, const char* name = nullptr);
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

// A row: a label at the leading edge, then `control`.
QHBoxLayout* controlRow(const QString& label, QWidget* control, QVBoxLayout* into);

// A check box named `name`, on a line of its own.
QCheckBox* toggle(const QString& title, QVBoxLayout* into, const char* name);

// A number typed and shown in the Brazilian format (decimal comma, no grouping). Text that does not
// read as a number is not taken: the field keeps its previous number.
class NumberField : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit NumberField(int decimals = 6, QWidget* parent = nullptr);
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& position) const override;
};

// The symbol-and-text warning row ("exclamationmark.triangle" and friends) in `color`.
QWidget* symbolRow(const widgets::SymbolName& symbol, const QString& text, const QColor& color,
                   const QFont& font, QVBoxLayout* into, const char* name = nullptr);

} // namespace orvane::settings
