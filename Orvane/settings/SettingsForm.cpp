/*
 * Builds the parts of a scrolling settings form: a page of titled panels, captions, label and
 * value rows, control rows, and a number field in Brazilian notation. A page is filled from top to
 * bottom: the caller asks for a section, adds rows to the column it gets back, and closes the page
 * with a stretch. The number field holds most of the logic: a typed text is judged by the
 * validator, which decides whether the number is taken, and by a second check that words the
 * refusal. Both must apply the same range and rule, or the message would contradict what the field
 * does.
 */
#include "settings/SettingsForm.h"

#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "widgets/PanelModifier.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <cmath>

namespace orvane::settings {

using presentation::Theme;
using widgets::Typography;

// Installs its own layout on the tab, so the tab must not have one yet. The page belongs to the
// tab and is deleted with it.
FormPage* FormPage::filling(QWidget* tab) {
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new FormPage(tab);
    outer->addWidget(page);
    return page;
}

FormPage::FormPage(QWidget* parent)
    : QScrollArea(parent) {
    setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_ = new QWidget();
    body_->setObjectName("formBody");
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(16, 12, 16, 12);
    column_->setSpacing(12);
    // The scroll area takes ownership of the body here. The body already has its layout, which the
    // scroll area needs in order to size it.
    setWidget(body_);
    viewport()->setAutoFillBackground(false);
    // setWidget turns the body's background fill on, so this has to come after it for what lies
    // behind the page to show through.
    body_->setAutoFillBackground(false);
}

// Appends a section below the earlier ones and returns the column inside its panel, where the
// caller adds the rows. With an empty title no label is made and the panel stands alone.
FormPage::Section FormPage::section(const QString& title, const char* name) {
    auto* section = new QWidget(body_);
    if (name != nullptr) {
        section->setObjectName(QString::fromLatin1(name));
    }
    Section made;
    auto* stack = widgets::stack(section, 6);
    if (!title.isEmpty()) {
        made.title = new QLabel(title, section);
        made.title->setObjectName("sectionTitle");
        made.title->setTextFormat(Qt::PlainText);
        made.title->setFont(Typography::systemFont(13, QFont::DemiBold));
        stack->addWidget(made.title);
    }
    auto* content = new QWidget();
    made.column = widgets::stack(content, 8);
    stack->addWidget(widgets::panel(content, 12));
    column_->addWidget(section);
    return made;
}

// Call it after the last section: the stretch takes the spare height, so the sections stay at the
// top at their own size. A section added later would land below the stretch.
void FormPage::finish() {
    column_->addStretch(1);
}

namespace {

void setBodyFont(QWidget* widget) {
    widget->setFont(Typography::body());
}

} // namespace

QLabel* caption(const QString& text, QVBoxLayout* into, const char* name) {
    return caption(text, Theme::textTertiary(), into, name);
}

// With a null column the label has no parent, and the caller must place it in a layout or delete
// it. Plain text keeps any markup in the message from being interpreted.
QLabel* caption(const QString& text, const QColor& color, QVBoxLayout* into, const char* name) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Typography::caption());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    if (name != nullptr) {
        label->setObjectName(QString::fromLatin1(name));
    }
    if (into != nullptr) {
        into->addWidget(label);
    }
    return label;
}

LabeledValue::LabeledValue(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    label_ = new QLabel(label, this);
    label_->setTextFormat(Qt::PlainText);
    setBodyFont(label_);
    value_ = new QLabel(value, this);
    value_->setObjectName("value");
    value_->setTextFormat(Qt::PlainText);
    value_->setWordWrap(true);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setBodyFont(value_);
    QPalette palette = value_->palette();
    palette.setColor(QPalette::WindowText, Theme::textSecondary());
    value_->setPalette(palette);
    row->addWidget(label_, 0, Qt::AlignTop);
    row->addWidget(value_, 1);
}

void LabeledValue::setLabel(const QString& label) {
    label_->setText(label);
}

void LabeledValue::setValue(const QString& value) {
    // An equal text leaves the label untouched, so repeated refreshes do not disturb a selection
    // made with the mouse.
    if (value_->text() != value) {
        value_->setText(value);
    }
}

QString LabeledValue::label() const {
    return label_->text();
}

QString LabeledValue::value() const {
    return value_->text();
}

LabeledValue* labeledValue(const QString& label, QVBoxLayout* into, const char* name) {
    auto* row = new LabeledValue(label);
    row->setObjectName(QString::fromLatin1(name));
    into->addWidget(row);
    return row;
}

ControlRow controlRow(const QString& label, QWidget* control, QVBoxLayout* into) {
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    auto* title = new QLabel(label);
    title->setTextFormat(Qt::PlainText);
    title->setBuddy(control);
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(control);
    into->addLayout(row);
    // A number field cannot show its own refusal, so its problem line goes into the column right
    // under the row. Being placed there also gives the line a parent that owns it.
    if (auto* number = qobject_cast<NumberField*>(control)) {
        into->addWidget(number->problemLine());
    }
    return {row, title};
}

void controlColumn(const QString& label, QWidget* control, QVBoxLayout* into) {
    auto* title = new QLabel(label);
    title->setTextFormat(Qt::PlainText);
    title->setBuddy(control);
    into->addWidget(title);
    into->addWidget(control, 0, Qt::AlignLeft);
}

QCheckBox* toggle(const QString& title, QVBoxLayout* into, const char* name) {
    auto* box = new QCheckBox(title);
    box->setObjectName(QString::fromLatin1(name));
    into->addWidget(box);
    return box;
}

namespace {

QLocale brazilian() {
    QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    // This affects writing only: 20000 is written "20000", while a typed "20.000" is still read as
    // 20000.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

NumberField::NumberField(int decimals, QWidget* parent)
    : QDoubleSpinBox(parent) {
    setDecimals(decimals);
    setRange(-1e15, 1e15);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setLocale(brazilian());
    // A number is taken once the operator finishes it (Enter, or leaving the field), not on the way:
    // typing 2e15 passes 2 and 2e1, numbers too, and the field would keep one of them.
    setKeyboardTracking(false);
    // On leaving the field, a text that is not acceptable is replaced by the last valid number.
    // This is what the messages mean by the earlier number being kept.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setMinimumWidth(120);
    setAlignment(Qt::AlignRight);
    problemLine_ = new QLabel();
    problemLine_->setObjectName("numberProblem");
    problemLine_->setTextFormat(Qt::PlainText);
    problemLine_->setWordWrap(true);
    problemLine_->setAlignment(Qt::AlignRight);
    problemLine_->setFont(Typography::caption());
    QPalette palette = problemLine_->palette();
    palette.setColor(QPalette::WindowText, Theme::orange());
    problemLine_->setPalette(palette);
    problemLine_->hide();
    // The line belongs to the field: it goes with it when no row took it.
    connect(this, &QObject::destroyed, problemLine_, [line = QPointer<QLabel>(problemLine_)] {
        // A line that a layout placed in a widget has a parent that deletes it; only one without a
        // parent is deleted here.
        if (line && line->parent() == nullptr) {
            delete line;
        }
    });
    // textEdited fires for the user's typing, not when the program sets the text. So the message
    // survives the return to the previous number and stays readable until the next edit or
    // clearProblem.
    connect(lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { showProblem(problemWith(text)); });
}

void NumberField::showProblem(const std::optional<QString>& problem) {
    problemLine_->setText(problem.value_or(QString()));
    problemLine_->setVisible(problem.has_value());
    // The same words go to the accessible description, so that a screen reader can tell the
    // problem from the field itself.
    setAccessibleDescription(problem.value_or(QString()));
}

void NumberField::clearProblem() {
    showProblem(std::nullopt);
}

// Returns the message for a text the field will not take, or nothing when it is acceptable or
// barely begun (empty or "-"). With the initial range, "2e15" reads as a number but exceeds 1e15,
// so it is out of range; "abc" is not a number.
std::optional<QString> NumberField::problemWith(const QString& text) const {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == QStringLiteral("-")) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = brazilian().toDouble(trimmed, &ok);
    if (ok && value >= minimum() && value <= maximum()) {
        // The rule is asked only about numbers within the range, so it need not handle others. An
        // answer from it is the reason for refusing.
        if (rule_) {
            if (const std::optional<std::string> refused = rule_(value)) {
                return QString::fromStdString(*refused) + QStringLiteral(" O número anterior foi mantido.");
            }
        }
        return std::nullopt;
    }
    // A number too large for any double is written as one all the same ("1e999").
    static const QRegularExpression written(QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)([eE][+-]?\\d+)?$"));
    if (ok || written.match(trimmed).hasMatch()) {
        return QStringLiteral("Fora do intervalo aceito (de ") +
               QString::fromStdString(records::Formatters::number(minimum(), decimals())) +
               QStringLiteral(" a ") +
               QString::fromStdString(records::Formatters::number(maximum(), decimals())) +
               QStringLiteral("): o número anterior foi mantido.");
    }
    return QStringLiteral("Não é um número (ex.: 20000 ou 0,5): o número anterior foi mantido.");
}

// Drops the zeros that pad the decimals: with three decimals 0.5 becomes "0,500" and then "0,5";
// with two, 20000 becomes "20000,00", then "20000,", then "20000". A value that is not finite
// gives an empty text.
QString NumberField::textFromValue(double value) const {
    if (!std::isfinite(value)) {
        return QString();
    }
    QString text = brazilian().toString(value, 'f', decimals());
    // Zeros are cut only behind a comma. Without this test, 20000 with no decimals would shrink to
    // "2".
    if (text.contains(QLatin1Char(','))) {
        while (text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
        if (text.endsWith(QLatin1Char(','))) {
            text.chop(1);
        }
    }
    return text;
}

double NumberField::valueFromText(const QString& text) const {
    bool ok = false;
    const double value = brazilian().toDouble(text.trimmed(), &ok);
    // An unreadable text yields the current value, so it cannot turn the field into 0.
    return ok ? value : this->value();
}

// Never answers Invalid, because the line edit would then block the keystroke, and the user could
// neither pass through "2e" on the way to "2e3" nor see why a number is refused. Intermediate lets
// the text stand while typing and leaves the correction to the end of the edit. Keep the
// conditions in step with problemWith.
QValidator::State NumberField::validate(QString& text, int&) const {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == QStringLiteral("-")) {
        return QValidator::Intermediate;
    }
    bool ok = false;
    const double value = brazilian().toDouble(trimmed, &ok);
    const bool taken = ok && value >= minimum() && value <= maximum() && !(rule_ && rule_(value));
    return taken ? QValidator::Acceptable : QValidator::Intermediate;
}

SymbolRow symbolRow(const widgets::SymbolName& symbol, const QString& text, const QColor& color,
                    const QFont& font, QVBoxLayout* into, const char* name) {
    auto* row = new QWidget();
    if (name != nullptr) {
        row->setObjectName(QString::fromLatin1(name));
    }
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    // The icon is sized from the font: 13 points give 17. A font set in pixels reports no positive
    // point size, so its pixel size counts instead, taken as at least 10, which gives 14 or more.
    const int size =
        font.pointSizeF() > 0 ? static_cast<int>(font.pointSizeF()) + 4 : std::max(font.pixelSize(), 10) + 4;
    icon->setPixmap(widgets::Symbols::pixmap(symbol, color, size));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(text, row);
    label->setObjectName("text");
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    layout->addWidget(label, 1);
    // Without a column the row is left with no parent, and the caller has to place it.
    if (into != nullptr) {
        into->addWidget(row);
    }
    return {row, label};
}

} // namespace orvane::settings
