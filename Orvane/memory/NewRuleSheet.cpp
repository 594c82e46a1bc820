/*
 * Runs the dialog that collects a new rule for one scene and sends it. Each input writes its value
 * into the draft, and those that affect the checks or the layout then refresh through the tracker;
 * refresh() derives visibility, message and button state from the draft, the busy keys and the
 * last engine error. create() checks again, sends the rule and closes the dialog only when the
 * reply carries no failure. The draft is the single source for what is sent, so a new input must
 * write to it.
 */
#include "memory/NewRuleSheet.h"

#include "app-model/BusyState.h"
#include "app-model/MemoryState.h"
#include "memory/MemoryWidgets.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "widgets/NoteField.h"
#include "widgets/PaintedText.h"
#include "widgets/ProminentButton.h"
#include "widgets/SelectableText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace orvane::memory {

using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

// The value is written in the default locale, the same one number() reads with, so the starting
// text parses back: 0.03 shows as 0,03 where the decimal sign is a comma. The text is set before a
// handler is connected, so filling the field triggers no refresh.
QLineEdit* numberField(double value, const QString& placeholder, int width, const char* name,
                       QWidget* parent) {
    auto* field = new QLineEdit(QLocale().toString(value), parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setPlaceholderText(placeholder);
    field->setFixedWidth(width);
    return field;
}

// Right-aligned in a fixed width, so the title sits next to its field whatever its length.
QWidget* fieldLabel(const QString& title, int width, QWidget* parent) {
    auto* label = text(title, Typography::body(), Theme::textPrimary(), parent);
    label->setTextAlignment(Qt::AlignRight);
    label->setFixedWidth(width);
    return label;
}

} // namespace

NewRuleSheet::NewRuleSheet(const app::BusyState& busy, app::MemoryOperations& memory, std::string sceneID,
                           QWidget* parent)
    : QDialog(parent)
    , busy_(busy)
    , memory_(memory)
    , sceneID_(std::move(sceneID)) {
    setObjectName("newRuleSheet");
    setWindowTitle(QStringLiteral("Nova regra nesta cena"));
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    // The layout sets the dialog's minimum and maximum size from its contents, so the limits
    // follow as sections are shown and hidden.
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);

    column->addWidget(
        text(QStringLiteral("Nova regra nesta cena"), Typography::headline(), Theme::textPrimary(), this));

    auto* kindRow = new QHBoxLayout();
    // The picker is read by its choice; its label is tied to it, so that it is read as "Tipo" too.
    auto* kindLabel = new QLabel(QStringLiteral("Tipo"), this);
    kindLabel->setTextFormat(Qt::PlainText);
    kindLabel->setFont(Typography::body());
    kindRow->addWidget(kindLabel);
    kind_ = new QComboBox(this);
    kind_->setObjectName("ruleKind");
    kindLabel->setBuddy(kind_);
    // Filled before the handler is connected: the first item added to an empty picker becomes
    // current and signals it, and the handler would use tracker_ before it exists. The draft
    // starts on the same kind as that first item, so the two agree without the signal.
    for (const auto& [key, name] : NewRuleDraft::ruleKinds()) {
        kind_->addItem(QString::fromStdString(name), QString::fromStdString(key));
    }
    connect(kind_, &QComboBox::currentIndexChanged, this, [this](int index) {
        draft_.kind = kind_->itemData(index).toString().toStdString();
        tracker_->refreshNow();
    });
    kindRow->addWidget(kind_, 1);
    column->addLayout(kindRow);

    auto* labelRow = new QHBoxLayout();
    labelRow->addWidget(text(QStringLiteral("Rótulo"), Typography::body(), Theme::textPrimary(), this));
    label_ = new QLineEdit(this);
    label_->setObjectName("ruleLabel");
    label_->setAccessibleName(QStringLiteral("Rótulo"));
    // No refresh here: no check depends on the label, and it is read only when the rule is sent.
    connect(label_, &QLineEdit::textChanged, this,
            [this](const QString& value) { draft_.label = value.toStdString(); });
    labelRow->addWidget(label_, 1);
    column->addLayout(labelRow);

    // Blink period.
    blinkBox_ = new QWidget(this);
    // Period and restriction share one container, so refresh() shows or hides them together. The
    // position has a container of its own because it serves the zone kinds as well as a restricted
    // blink.
    auto* blink = new QVBoxLayout(blinkBox_);
    blink->setContentsMargins(0, 0, 0, 0);
    blink->setSpacing(12);
    auto* periodRow = new QHBoxLayout();
    periodRow->addWidget(fieldLabel(QStringLiteral("Período (s)"), 90, blinkBox_));
    period_ = numberField(draft_.periodS, QStringLiteral("0,2–5,0"), 90, "rulePeriod", blinkBox_);
    period_->setAccessibleName(QString::fromUtf8("Período em segundos, de 0,2 a 5,0, obrigatório"));
    periodRow->addWidget(period_);
    periodRow->addWidget(
        text(QStringLiteral("obrigatório"), Typography::caption(), Theme::textTertiary(), blinkBox_));
    periodRow->addStretch(1);
    blink->addLayout(periodRow);
    blink->addWidget(
        text(QStringLiteral("O motor considera correspondência quando a intermitência medida fica a ±25 % "
                            "deste período."),
             Typography::caption(), Theme::textTertiary(), blinkBox_, 0));
    restrict_ = switchToggle(QStringLiteral("Restringir a uma posição"), blinkBox_);
    restrict_->setObjectName("ruleRestrict");
    makeSmall(restrict_);
    connect(restrict_, &QCheckBox::toggled, this, [this](bool on) {
        draft_.restrictToZone = on;
        tracker_->refreshNow();
    });
    blink->addWidget(restrict_, 0, Qt::AlignLeft);
    column->addWidget(blinkBox_);

    // Position.
    zoneBox_ = new QWidget(this);
    auto* zone = new QVBoxLayout(zoneBox_);
    zone->setContentsMargins(0, 0, 0, 0);
    zone->setSpacing(12);
    auto* zoneRow = new QHBoxLayout();
    zoneRow->addWidget(fieldLabel(QStringLiteral("x"), 40, zoneBox_));
    x_ = numberField(draft_.x, QStringLiteral("0–1"), 80, "ruleX", zoneBox_);
    zoneRow->addWidget(x_);
    zoneRow->addWidget(fieldLabel(QStringLiteral("y"), 40, zoneBox_));
    y_ = numberField(draft_.y, QStringLiteral("0–1"), 80, "ruleY", zoneBox_);
    zoneRow->addWidget(y_);
    zoneRow->addWidget(fieldLabel(QStringLiteral("raio"), 40, zoneBox_));
    radius_ = numberField(draft_.radius, QStringLiteral("0–0,5"), 80, "ruleRadius", zoneBox_);
    zoneRow->addWidget(radius_);
    zoneRow->addStretch(1);
    zone->addLayout(zoneRow);
    // The fields are read with their labels, their unit and their range, as the row shows them.
    x_->setAccessibleName(QString::fromUtf8("x, fração da largura da imagem, de 0 a 1"));
    y_->setAccessibleName(QString::fromUtf8("y, fração da altura da imagem, de 0 a 1"));
    radius_->setAccessibleName(QString::fromUtf8("raio, fração da imagem, de 0 a 0,5"));
    zone->addWidget(text(QStringLiteral("Valores normalizados da imagem (0–1), para sobreviver a mudanças de "
                                        "resolução. O raio vai até 0,5."),
                         Typography::caption(), Theme::textTertiary(), zoneBox_, 0));
    column->addWidget(zoneBox_);

    for (QLineEdit* field : {period_, x_, y_, radius_}) {
        // One handler serves the four fields and reads them all again on each edit. Text that is
        // not a number becomes NaN in the draft, which problem() reports only if the chosen kind
        // uses that field; a bad period does not block a zone rule.
        connect(field, &QLineEdit::textChanged, this, [this] {
            draft_.periodS = number(period_);
            draft_.x = number(x_);
            draft_.y = number(y_);
            draft_.radius = number(radius_);
            tracker_->refreshNow();
        });
    }

    // Custom note.
    note_ = new widgets::NoteField(this);
    note_->setObjectName("ruleNote");
    note_->setFixedHeight(60);
    note_->setFrameShape(QFrame::NoFrame);
    note_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border-radius: 6px; }")
                             .arg(Theme::css(Theme::panel())));
    connect(note_, &QPlainTextEdit::textChanged, this, [this] {
        draft_.note = note_->toPlainText().toStdString();
        tracker_->refreshNow();
    });
    column->addWidget(note_);

    // Message row.
    messageRow_ = new QWidget(this);
    auto* message = new QHBoxLayout(messageRow_);
    message->setContentsMargins(0, 0, 0, 0);
    message->setSpacing(6);
    messageIcon_ = new PaintedText(QString(), widgets::Symbols::font(Typography::caption().pixelSize()),
                                   Theme::orange(), messageRow_);
    message->addWidget(messageIcon_, 0, Qt::AlignTop);
    message_ = new widgets::SelectableText(QString(), Typography::caption(), Theme::orange(), messageRow_);
    message_->setObjectName("ruleMessage");
    message->addWidget(message_, 1);
    column->addWidget(messageRow_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel_->setObjectName("ruleCancel");
    // Dialog buttons are auto-default unless told otherwise, and a focused one would take over the
    // Enter key from the create button.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    create_ = new QPushButton(QStringLiteral("Criar regra"), this);
    create_->setObjectName("ruleCreate");
    widgets::makeProminent(create_);
    create_->setDefault(true);
    connect(create_, &QPushButton::clicked, this, [this] { create(); });
    buttons->addWidget(create_);
    column->addLayout(buttons);

    // Made last: refresh() touches the widgets built above, and the handlers use tracker_ as soon
    // as they fire. The first refresh hides the sections that the starting kind does not need.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// Failure is returned as NaN instead of zero, since 0 is a valid x or y and would pass the checks.
// Empty text fails to parse too, so a cleared field asks for a number.
double NewRuleSheet::number(const QLineEdit* field) {
    bool ok = false;
    const double value = QLocale().toDouble(field->text().trimmed(), &ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

void NewRuleSheet::refresh() {
    const bool blink = draft_.kind == "recurring_blink";
    blinkBox_->setVisible(blink);
    zoneBox_->setVisible(draft_.usesZone());
    note_->setVisible(draft_.kind == "custom_note");

    const std::optional<std::string> problem = draft_.problem();
    // A failing check takes precedence over the engine's error. That error stays stored until the
    // next create(), so it shows again once the draft passes the checks. Only the engine's text
    // can be selected with the mouse.
    if (problem) {
        messageIcon_->setText(widgets::Symbols::glyph("exclamationmark.triangle"_sym));
        messageIcon_->setColor(Theme::orange());
        message_->setColor(Theme::orange());
        message_->setFullText(QString::fromStdString(*problem));
        message_->setTextInteractionFlags(Qt::NoTextInteraction);
    } else if (engineError_) {
        messageIcon_->setText(widgets::Symbols::glyph("xmark.octagon"_sym));
        messageIcon_->setColor(Theme::red());
        message_->setColor(Theme::red());
        message_->setFullText(QString::fromStdString(*engineError_));
        message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    messageRow_->setVisible(problem || engineError_);

    // While this key is in the busy set the button stays off even for a valid draft, so a second
    // rule is not sent meanwhile.
    const bool busy = busy_.busy.get().contains("newpattern");
    create_->setEnabled(!problem && !busy);
    create_->setToolTip(QString::fromStdString(problem.value_or("Cria a regra apenas nesta cena.")));
    // Comes after the visibility and text changes above, because the height is measured from them.
    fitHeight();
}

// Activating the layout first makes it take in sections just shown or hidden; otherwise the old
// height could be measured. Wrapped text makes the height depend on the width, which is fixed at
// 460, so only the height changes, and only when it differs.
void NewRuleSheet::fitHeight() {
    QLayout* column = layout();
    column->activate();
    const int needed =
        column->hasHeightForWidth() ? column->totalHeightForWidth(width()) : column->totalSizeHint().height();
    if (needed != height()) {
        resize(width(), needed);
    }
}

// Repeats the conditions behind the button's enabled state, so an invalid draft or a busy engine
// stops the call whatever the button showed last.
void NewRuleSheet::create() {
    if (draft_.problem() || busy_.busy.peek().contains("newpattern")) {
        return;
    }
    // Clears the previous failure before sending, so an old error is not displayed during the new
    // attempt.
    engineError_.reset();
    tracker_->refreshNow();
    // The reply may arrive after the dialog is gone. The pointer turns null when the dialog is
    // destroyed, and the callback tests it before touching a member; capturing this directly would
    // leave it dangling.
    QPointer<NewRuleSheet> self(this);
    memory_.createPattern(sceneID_, draft_.kind, draft_.chosenLabel(), draft_.params(),
                          [self](std::optional<std::string> failure) {
                              if (!self) {
                                  return;
                              }
                              if (!failure) {
                                  self->accept();
                                  return;
                              }
                              // On failure the dialog stays open with the draft intact, so the
                              // entries can be corrected and sent again.
                              self->engineError_ = std::move(failure);
                              self->tracker_->refreshNow();
                          });
}

} // namespace orvane::memory
