/*
 * Builds the labels, fields and pressable surfaces of the wizard's steps. The setters compare
 * before they write, so a step can be refreshed repeatedly without disturbing widgets whose
 * content is unchanged. Both button classes paint their own rounded ground and leave the content
 * to child labels in a layout. OriginCard creates its labels itself and takes its state through
 * setSelected, setNote and setAvailable, whereas ChoiceRow expects its owner to install the
 * layout.
 */
#include "camera-wizard/WizardWidgets.h"

#include "camera-wizard/WizardFlow.h"
#include "presentation/Theme.h"
#include "widgets/AccessibleView.h"
#include "widgets/ChoiceReading.h"
#include "widgets/FocusRing.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

namespace orvane::camera_wizard {

using presentation::Theme;
using widgets::Symbols;
using widgets::Typography;
using namespace widgets::symbol_literals;

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
                  const char* objectName, bool wrap) {
    auto* label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and a name or message containing tags would be
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setFont(font);
    setLabelColor(label, color);
    if (objectName) {
        label->setObjectName(objectName);
    }
    // Only the family is compared, so the size passed here has no effect on the result.
    if (font.family() == widgets::Symbols::font(12).family()) {
        widgets::AccessibleView::markSymbolOnly(label); // a symbol: never read as a code point
    }
    return label;
}

void setLabel(QLabel* label, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (label->text() != value) {
        label->setText(value);
    }
}

void setLabelColor(QLabel* label, const QColor& color) {
    // Starting from the label's current palette keeps its other colour roles as they are.
    QPalette palette = label->palette();
    if (palette.color(QPalette::WindowText) != color) {
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
}

void setField(QLineEdit* field, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (field->text() != value) {
        // Writing the model's value must not look like an edit: with signals on, textChanged would
        // feed the value back to whoever listens. The blocker ends with this scope, so later
        // typing is reported as usual.
        const QSignalBlocker quiet(field);
        field->setText(value);
    }
}

void setHelp(QWidget* widget, const std::optional<std::string>& help) {
    // Missing help becomes an empty tooltip, which Qt does not show, so an earlier help text is
    // cleared too.
    const QString value = help ? QString::fromStdString(*help) : QString();
    if (widget->toolTip() != value) {
        widget->setToolTip(value);
    }
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    return textLabel(text, Typography::caption(), Theme::textSecondary(), parent);
}

namespace {

widgets::SymbolName cardSymbol(app::WizardSourceKind kind) {
    // There is no default branch, so a compiler can warn when a new kind lacks a symbol; the
    // return after the switch covers values outside the enumeration.
    switch (kind) {
    case app::WizardSourceKind::usb:
        return "cable.connector"_sym;
    case app::WizardSourceKind::network:
        return "wifi"_sym;
    case app::WizardSourceKind::online:
        return "link"_sym;
    case app::WizardSourceKind::file:
        return "doc"_sym;
    }
    return "doc"_sym;
}

QString cardDescription(app::WizardSourceKind kind) {
    switch (kind) {
    case app::WizardSourceKind::usb:
        return QStringLiteral("Câmeras conectadas ao processador escolhido.");
    case app::WizardSourceKind::network:
        return QStringLiteral("Câmeras na rede do processador (RTSP).");
    case app::WizardSourceKind::online:
        return QStringLiteral("Fluxo direto por HTTP(S): HLS, MJPEG, MPEG-TS.");
    case app::WizardSourceKind::file:
        return QStringLiteral("Vídeos gravados, no disco do processador.");
    }
    return {};
}

} // namespace

namespace {

// A button draws its text in the button roles, and the labels laid out in it take its roles, so
// each would draw in the button's text colour: back to the window's roles, each label draws in the
// colour it was given.
void keepLabelColours(QAbstractButton* button) {
    button->setBackgroundRole(QPalette::Window);
    button->setForegroundRole(QPalette::WindowText);
}

} // namespace

OriginCard::OriginCard(app::WizardSourceKind kind, QWidget* parent)
    : QAbstractButton(parent)
    , kind_(kind) {
    setObjectName(QStringLiteral("origin-") + QString::fromUtf8(app::rawValue(kind).data()));
    keepLabelColours(this);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    symbol_ =
        textLabel(Symbols::glyph(cardSymbol(kind)), Symbols::font(17), Theme::cyan(), this, nullptr, false);
    // A fixed width keeps the titles of all cards aligned although the glyphs differ in width.
    symbol_->setFixedWidth(26);
    symbol_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(3);
    QFont titleFont = Typography::callout();
    titleFont.setWeight(QFont::DemiBold);
    title_ =
        textLabel(QString::fromStdString(WizardFlow::kindTitle(kind)), titleFont, Theme::textPrimary(), this);
    description_ = textLabel(cardDescription(kind), Typography::caption(), Theme::textSecondary(), this);
    note_ = textLabel(QString(), Typography::caption2(), Theme::orange(), this, "cardNote");
    // A hidden label takes no room in the layout, so a card without a note stays compact until
    // setNote shows it.
    note_->hide();
    column->addWidget(title_);
    column->addWidget(description_);
    column->addWidget(note_);
    row->addLayout(column, 1);
    for (QLabel* label : {symbol_, title_, description_, note_}) {
        // The labels cover most of the card; letting mouse events through makes a press on the
        // text reach the button underneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The button has no text of its own, so a screen reader gets its name and description from the
    // labels.
    setAccessibleName(title_->text());
    setAccessibleDescription(description_->text());
    // One of the origins, of which one is chosen: read as a radio button, checked while chosen.
    widgets::readAsChoice(this, widgets::ChoiceKind::options);
}

void OriginCard::setSelected(bool selected) {
    if (selected_ != selected) {
        selected_ = selected;
        // The accessible state has to change together with the painted one, or a screen reader
        // would announce the previous choice.
        widgets::setChoiceChosen(this, selected);
        update();
    }
}

void OriginCard::setNote(const std::optional<std::string>& note) {
    setLabel(note_, note.value_or(std::string()));
    note_->setVisible(note.has_value());
}

QString OriginCard::noteText() const {
    // isVisibleTo asks whether the note would show once the card does, so the answer is right even
    // while the wizard or this step is not on screen.
    return note_->isVisibleTo(this) ? note_->text() : QString();
}

// Changes the look only: the card is not disabled here, so whether it can be pressed remains a
// separate matter for the caller.
void OriginCard::setAvailable(bool available) {
    if (available_ != available) {
        available_ = available;
        restyle();
    }
}

void OriginCard::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        restyle();
    }
}

// Derives the whole look from available_, so it can be called repeatedly. The widget owns its
// effect: setting null deletes it, and a new one is created only when none is installed.
void OriginCard::restyle() {
    setLabelColor(symbol_, available_ ? Theme::cyan() : Theme::textTertiary());
    if (available_) {
        setGraphicsEffect(nullptr);
    } else if (!graphicsEffect()) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.55);
        setGraphicsEffect(dim);
    }
    update();
}

// Follows the layout, so a note that appears or wraps makes the card ask for more height. The
// constructor installs the layout, hence no null check, unlike in ChoiceRow.
QSize OriginCard::sizeHint() const {
    return layout()->sizeHint();
}

QSize OriginCard::minimumSizeHint() const {
    return layout()->minimumSize();
}

void OriginCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half of the widest pen, 1.5, so the outline is not clipped: on a card 200 wide
    // the line is centred at 0.75 and its outer edge falls on 0.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath shape;
    shape.addRoundedRect(box, 10, 10);
    painter.fillPath(shape, selected_ ? Theme::withOpacity(Theme::selection(), 0.45) : Theme::panel());
    painter.setPen(selected_ ? QPen(Theme::withOpacity(Theme::cyan(), 0.7), 1.5) : QPen(Theme::border(), 1));
    painter.drawPath(shape);
    // Drawn 2 further in with a radius of 8 instead of 10, which keeps its corners parallel to the
    // card's outline.
    widgets::paintFocusRing(painter, *this, box.adjusted(2, 2, -2, -2), 8);
}

ChoiceRow::ChoiceRow(const QColor& fill, QWidget* parent)
    : QAbstractButton(parent)
    , fill_(fill) {
    // Strong focus takes both Tab and clicks, so a row can be chosen from the keyboard as well.
    setFocusPolicy(Qt::StrongFocus);
    keepLabelColours(this);
}

QSize ChoiceRow::sizeHint() const {
    // A row has no layout until its owner installs one; until then it asks for no space.
    return layout() != nullptr ? layout()->sizeHint() : QSize(0, 0);
}

QSize ChoiceRow::minimumSizeHint() const {
    return layout() != nullptr ? layout()->minimumSize() : QSize(0, 0);
}

void ChoiceRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(box, 8, 8);
    // While the row is held down its fill is drawn 25% brighter, the only sign of the press, as no
    // style draws this button.
    painter.fillPath(shape, isDown() ? fill_.lighter(125) : fill_);
    // The outline appears only with focus. Its pen is 1 wide and the box is inset by 0.5, so the
    // line stays fully inside the row.
    if (hasFocus()) {
        painter.setPen(QPen(Theme::withOpacity(Theme::cyan(), 0.7), 1));
        painter.drawPath(shape);
    }
}

} // namespace orvane::camera_wizard
