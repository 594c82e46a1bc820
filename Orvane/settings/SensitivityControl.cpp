/*
 * Lets the operator prepare the engine's detection settings as a draft, apply or discard them, and
 * compare them with what the engine reports. The constructor builds one row for each number and
 * switch and keeps the changing parts in maps and members. User input goes to the model's draft,
 * never straight to another widget, and refresh() then redraws everything from the model. Since
 * refresh() also moves the sliders and checkboxes, those updates must not be taken for user input.
 * The tracker is started after the widgets exist, because refresh() uses them without checks.
 */
#include "settings/SensitivityControl.h"

#include "app-model/DetectionFloor.h"
#include "app-model/LinkState.h"
#include "app-model/SettingsState.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsTexts.h"
#include "widgets/ProminentButton.h"
#include "widgets/SliderReading.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace orvane::settings {

using app::DetectionNumeric;
using app::DetectionNumerics;
using app::DetectionSwitch;
using app::DetectionSwitches;
using presentation::Theme;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

// Without a parent the label must go into a layout, which then gives it one; the color is set
// directly because a new label has no earlier state to compare.
QLabel* note(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Typography::caption());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::textSecondary());
    label->setPalette(palette);
    return label;
}

// The stretch at the end keeps the icon and the title together at the left, however wide the
// column is.
QWidget* sectionTitle(const QString& title, const widgets::SymbolName& icon) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* symbol = new QLabel(row);
    symbol->setPixmap(widgets::Symbols::pixmap(icon, Theme::textPrimary(), 14));
    layout->addWidget(symbol);
    auto* text = new QLabel(title, row);
    text->setTextFormat(Qt::PlainText);
    QFont font = Typography::systemFont(12, QFont::DemiBold);
    text->setFont(font);
    layout->addWidget(text);
    layout->addStretch(1);
    return row;
}

QFrame* divider() {
    auto* line = new QFrame();
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

// Runs for many widgets on each refresh(), so the palette is replaced just when the color differs.
// Comparing WindowText is enough because both roles are written together here: labels draw with
// the first, the preset buttons with the second.
void setColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    if (palette.color(QPalette::WindowText) != color) {
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::ButtonText, color);
        widget->setPalette(palette);
    }
}

// Skipping equal texts spares the label a new layout pass on refreshes that change nothing.
void setText(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
    }
}

// Names and describes `widget` anew only where the words changed, so a screen reader hears a change
// once and nothing when nothing changed.
void setSpokenTexts(QWidget* widget, const QString& name, const QString& description) {
    if (widget->accessibleName() != name) {
        widget->setAccessibleName(name);
    }
    if (widget->accessibleDescription() != description) {
        widget->setAccessibleDescription(description);
    }
}

QString formatted(DetectionNumeric value, double number) {
    return QString::fromStdString(DetectionNumerics::format(value, number));
}

// Takes a reference so that it can be handed by name to appliedStatus<bool>(), in the same form as
// the formatter used for numbers.
QString onOff(const bool& on) {
    return on ? QStringLiteral("Ligado") : QStringLiteral("Desligado");
}

// Number of steps between the ends of the range, which is also the slider's highest position. A
// range of 2 to 10 with a step of 0.5 gives 16. Rounding matters because a fractional step can
// make the quotient land just below the whole number, and a plain cast would then lose the last
// position.
int tickCount(DetectionNumeric value) {
    const DetectionNumerics::ClosedRange range = DetectionNumerics::range(value);
    return static_cast<int>(std::lround((range.upper - range.lower) / DetectionNumerics::step(value)));
}

int tickFor(DetectionNumeric value, double number) {
    const DetectionNumerics::ClosedRange range = DetectionNumerics::range(value);
    const double inRange = std::isfinite(number) ? std::clamp(number, range.lower, range.upper) : range.lower;
    return static_cast<int>(std::lround((inRange - range.lower) / DetectionNumerics::step(value)));
}

} // namespace

// The switch has no default branch, so a compiler can warn when a new enumerator lacks a text; the
// empty string after it covers values outside the enumeration. The other three text functions
// follow the same pattern.
QString SensitivityControl::title(DetectionNumeric value) {
    switch (value) {
    case DetectionNumeric::floorGround:
        return QStringLiteral("Contraste mínimo no terreno");
    case DetectionNumeric::skyReserve:
        return QStringLiteral("Reserva para o céu");
    case DetectionNumeric::minTrackDurationS:
        return QStringLiteral("Duração mínima");
    case DetectionNumeric::maxGapS:
        return QStringLiteral("Tolerância a sumiços");
    case DetectionNumeric::momentSilenceS:
        return QStringLiteral("Agrupamento por momento");
    }
    return {};
}

QString SensitivityControl::help(DetectionNumeric value) {
    switch (value) {
    case DetectionNumeric::floorGround:
        return QStringLiteral(
            "Menor: aceita diferenças mais fracas de brilho no terreno. Maior: filtra mais ruído, "
            "mas pode perder luzes fracas.");
    case DetectionNumeric::skyReserve:
        return QStringLiteral(
            "Vagas de detecção por polaridade reservadas para o céu medido. Zero desativa a "
            "reserva.");
    case DetectionNumeric::minTrackDurationS:
        return QStringLiteral(
            "Tempo mínimo para sinais persistentes. Flashes breves com evidência forte podem gerar "
            "evento antes disso.");
    case DetectionNumeric::maxGapS:
        return QStringLiteral(
            "Pausa tolerada em uma trilha confirmada. Aumentar pode unir reaparições; diminuir "
            "pode fragmentar a mesma luz.");
    // The rule in this text is the engine's: this widget passes both times to the draft as they
    // are entered and does not compare them.
    case DetectionNumeric::momentSilenceS:
        return QStringLiteral(
            "Tempo sem alvos para separar momentos. O motor mantém esse tempo igual ou maior que "
            "a tolerância a sumiços.");
    }
    return {};
}

QString SensitivityControl::title(DetectionSwitch value) {
    switch (value) {
    case DetectionSwitch::protectSlowLights:
        return QStringLiteral("Proteger luzes lentas");
    case DetectionSwitch::detectFixedPoints:
        return QStringLiteral("Detectar pontos fixos");
    case DetectionSwitch::detectDarkObjects:
        return QStringLiteral("Detectar objetos escuros");
    }
    return {};
}

QString SensitivityControl::help(DetectionSwitch value) {
    switch (value) {
    case DetectionSwitch::protectSlowLights:
        return QStringLiteral("Evita incorporar rapidamente ao fundo as luzes acompanhadas.");
    case DetectionSwitch::detectFixedPoints:
        return QStringLiteral(
            "Inclui luzes compactas com pouco movimento. Desligar pode reduzir contexto e ruído, "
            "mas também perder luzes paradas.");
    case DetectionSwitch::detectDarkObjects:
        return QStringLiteral(
            "Inclui objetos mais escuros que o fundo, importantes de dia. Desligar pode perder "
            "esses objetos.");
    }
    return {};
}

// The heading flag also selects the form of the whole control: with a heading the settings sit in
// a scroll area of fixed height and the footer is one row; without it the settings take their full
// height and the footer uses two rows.
SensitivityControl::SensitivityControl(Parts model, bool showHeading, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , showHeading_(showHeading) {
    setObjectName("sensitivityControl");
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    if (showHeading_) {
        auto* heading = new QLabel(QStringLiteral("Sensibilidade e detecção"), this);
        heading->setObjectName("sensitivityHeading");
        heading->setFont(Typography::headline());
        body->addWidget(heading);
    }
    auto* intro =
        new QLabel(QStringLiteral("Ajustes deste motor, para todas as câmeras. Prepare os valores e clique "
                                  "em Aplicar."),
                   this);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    intro->setFont(Typography::caption());
    setColor(intro, Theme::textSecondary());
    body->addWidget(intro);

    QWidget* controls = buildControls();
    if (showHeading_) {
        auto* scroll = new QScrollArea(this);
        scroll->setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
        scroll->setObjectName("sensitivityScroll");
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A bar that is always there keeps the width of the content constant, so wrapped texts do
        // not break differently when it would appear.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setFixedHeight(400);
        // These margins belong to the widget and add to those of its layout, which are zero,
        // leaving 8 pixels between the rows and the scroll bar.
        controls->setContentsMargins(0, 0, 8, 0);
        scroll->setWidget(controls);
        body->addWidget(scroll);
    } else {
        body->addWidget(controls);
    }
    body->addWidget(divider());
    body->addWidget(buildFooter());

    // Created after the rows and the footer, since the first refreshNow() fills in texts, colors
    // and enabled states that the builders leave blank.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// Builds the settings from top to bottom and the readout below them. Notes that depend on the
// scene are created here in any case and shown or hidden by refresh(), so their place in the
// column is fixed.
QWidget* SensitivityControl::buildControls() {
    auto* controls = new QWidget();
    controls->setObjectName("sensitivityControls");
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(sectionTitle(QStringLiteral("Sinais e sensibilidade"), "sparkles"_sym));
    column->addWidget(buildNumericRow(DetectionNumeric::floorGround));

    presetRow_ = new QWidget();
    presetRow_->setObjectName("groundPresets");
    auto* presets = new QHBoxLayout(presetRow_);
    presets->setContentsMargins(0, 0, 0, 0);
    presets->setSpacing(5);
    // The buttons are stored in the order of the presets array; refresh() pairs them by index, so
    // neither may be reordered or filtered alone.
    for (const Preset& preset : SensitivityControl::presets) {
        auto* button = new QPushButton(QString::fromUtf8(preset.label), presetRow_);
        button->setObjectName(QStringLiteral("preset%1").arg(preset.value));
        button->setFont(Typography::caption());
        // Copied out as a double so the click handler holds its own value. A preset is a shortcut
        // for the ground contrast and goes through edit() like the slider, so nothing is applied
        // until the operator asks for it.
        const double value = preset.value;
        connect(button, &QPushButton::clicked, this,
                [this, value] { edit(DetectionNumeric::floorGround, value); });
        presets->addWidget(button);
        presetButtons_.push_back(button);
    }
    presets->addStretch(1);
    column->addWidget(presetRow_);
    groundNote_ =
        note(QStringLiteral("Sem faixa de terreno válida nesta cena: esse ajuste fica guardado, mas não atua "
                            "na imagem."));
    groundNote_->setObjectName("groundNote");
    column->addWidget(groundNote_);
    column->addWidget(buildNumericRow(DetectionNumeric::skyReserve));
    reserveNote_ = note(QString());
    reserveNote_->setObjectName("reserveNote");
    column->addWidget(reserveNote_);
    column->addWidget(
        note(QStringLiteral("Piso do céu: 10, fixo pelo motor para preservar sinais fracos. A reserva não "
                            "muda esse piso.")));
    column->addWidget(divider());
    column->addWidget(sectionTitle(QStringLiteral("Trilhas e momentos"),
                                   "point.topleft.down.curvedto.point.bottomright.up"_sym));
    // Listed by hand, unlike the switches below: a new number gets a row just when it is added
    // here or above.
    for (DetectionNumeric value :
         {DetectionNumeric::minTrackDurationS, DetectionNumeric::maxGapS, DetectionNumeric::momentSilenceS}) {
        column->addWidget(buildNumericRow(value));
    }
    column->addWidget(
        note(QStringLiteral("Luzes no mesmo momento continuam em um único evento. O agrupamento nunca "
                            "fica menor que a pausa tolerada na trilha; o motor ajusta esse valor ao "
                            "aplicar.")));
    column->addWidget(divider());
    column->addWidget(sectionTitle(QStringLiteral("Tipos de sinal"), "slider.horizontal.3"_sym));
    // A new case in this list gets its row without further change here, but it needs a title and a
    // help text of its own.
    for (DetectionSwitch value : DetectionSwitches::allCases) {
        column->addWidget(buildSwitchRow(value));
    }

    readout_ = new QWidget();
    readout_->setObjectName("engineReadout");
    auto* readout = new QVBoxLayout(readout_);
    readout->setContentsMargins(0, 0, 0, 0);
    readout->setSpacing(0);
    readout->addWidget(divider());
    readoutToggle_ = new QToolButton(readout_);
    readoutToggle_->setObjectName("readoutToggle");
    readoutToggle_->setText(QStringLiteral("Leitura atual do motor"));
    readoutToggle_->setFont(Typography::caption());
    readoutToggle_->setCheckable(true);
    readoutToggle_->setAutoRaise(true);
    readoutToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    readoutToggle_->setArrowType(Qt::RightArrow);
    readout->addWidget(readoutToggle_);
    readoutBody_ = new QWidget(readout_);
    auto* lines = new QVBoxLayout(readoutBody_);
    lines->setContentsMargins(0, 6, 0, 0);
    lines->setSpacing(6);
    countLine_ = note(QString(), readoutBody_);
    countLine_->setObjectName("countLine");
    modeLine_ = note(QString(), readoutBody_);
    modeLine_->setObjectName("modeLine");
    reasonLine_ = note(QString(), readoutBody_);
    reasonLine_->setObjectName("reasonLine");
    lines->addWidget(countLine_);
    lines->addWidget(modeLine_);
    lines->addWidget(reasonLine_);
    readout->addWidget(readoutBody_);
    // Starts closed, in step with the unchecked toggle and the arrow pointing right.
    readoutBody_->setVisible(false);
    // Whether the readout is open is kept in the toggle alone. refresh() hides or shows the whole
    // block without touching this body, so an opened readout is still open when the engine's
    // status comes back.
    connect(readoutToggle_, &QToolButton::toggled, this, [this](bool open) {
        readoutBody_->setVisible(open);
        readoutToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    column->addWidget(readout_);
    column->addStretch(1);
    return controls;
}

QWidget* SensitivityControl::buildNumericRow(DetectionNumeric value) {
    // Creates the map entry that refresh() later walks over; the pointers put into it below are
    // how the row is kept up to date.
    NumericRow& parts = numericRows_[value];
    auto* row = new QWidget();
    // The length is passed along so that the conversion does not depend on a terminating null. The
    // resulting name sets the row apart, while the parts inside carry the same names in each row.
    row->setObjectName(QString::fromLatin1(DetectionNumerics::rawValue(value).data(),
                                           static_cast<int>(DetectionNumerics::rawValue(value).size())) +
                       "Row");
    parts.row = row;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    auto* heading = new QLabel(title(value), row);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Typography::systemFont(12, QFont::Medium));
    // The title wraps in a narrow column; the stepper keeps its size.
    heading->setWordWrap(true);
    // Lets the layout squeeze the title below its natural width, so that it wraps instead of
    // pushing the stepper out.
    heading->setMinimumWidth(0);
    top->addWidget(heading, 1, Qt::AlignTop);
    parts.minus = new QToolButton(row);
    parts.minus->setObjectName("stepDown");
    parts.minus->setText(QStringLiteral("−"));
    // The stepper's two buttons are named apart; each says the value it changes, read again when
    // a press changes it.
    parts.minus->setAccessibleName(QStringLiteral("Diminuir ") + title(value));
    parts.stepperText = new QLabel(row);
    parts.stepperText->setObjectName("stepperText");
    QFont digits = Typography::callout();
    parts.stepperText->setFont(digits);
    parts.plus = new QToolButton(row);
    parts.plus->setObjectName("stepUp");
    parts.plus->setText(QStringLiteral("+"));
    parts.plus->setAccessibleName(QStringLiteral("Aumentar ") + title(value));
    top->addWidget(parts.minus);
    top->addWidget(parts.stepperText);
    top->addWidget(parts.plus);
    column->addLayout(top);
    const double step = DetectionNumerics::step(value);
    connect(parts.minus, &QToolButton::clicked, this, [this, value, step] {
        // The draft is read at the moment of the click, not when the row is built, so repeated
        // presses add up: from 3 with a step of 0.5 the first press asks for 2.5 and the next for
        // 2.
        edit(value, model_.settings.detectionTuning.peek().numeric.at(value).draft - step);
    });
    connect(parts.plus, &QToolButton::clicked, this, [this, value, step] {
        edit(value, model_.settings.detectionTuning.peek().numeric.at(value).draft + step);
    });

    parts.slider = new QSlider(Qt::Horizontal, row);
    parts.slider->setObjectName("slider");
    // QSlider knows whole numbers only, so it counts steps from the lower end. With a range of 2
    // to 10 and a step of 0.5 it runs from 0 to 16, and position 3 stands for 2 + 3 × 0.5 = 3.5.
    // tickFor() is the way back, and both must use the same range and step.
    parts.slider->setRange(0, tickCount(value));
    parts.slider->setSingleStep(1);
    parts.slider->setPageStep(1);
    parts.slider->setAccessibleName(title(value));
    // Gives the reading of a position as the formatted value, since the bare step count would mean
    // nothing to the listener.
    widgets::readSliderAs(parts.slider, [value](int tick) {
        return formatted(value,
                         DetectionNumerics::range(value).lower + tick * DetectionNumerics::step(value));
    });
    // valueChanged covers dragging, keys and clicks on the groove alike, but it also fires when
    // code moves the slider; refresh() has to block it for that reason.
    connect(parts.slider, &QSlider::valueChanged, this, [this, value](int tick) {
        edit(value, DetectionNumerics::range(value).lower + tick * DetectionNumerics::step(value));
    });
    column->addWidget(parts.slider);

    auto* scale = new QHBoxLayout();
    const DetectionNumerics::ClosedRange range = DetectionNumerics::range(value);
    QFont scaleFont = Typography::caption2();
    // Captures by reference, which is fine because the helper is called within this function and
    // not kept.
    const auto scaleText = [&](const QString& text, const char* name) {
        auto* label = new QLabel(text, row);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(scaleFont);
        setColor(label, Theme::textTertiary());
        return label;
    };
    scale->addWidget(scaleText(formatted(value, range.lower), "scaleLower"));
    scale->addStretch(1);
    scale->addWidget(scaleText(
        QStringLiteral("Padrão: ") + formatted(value, DetectionNumerics::standard(value)), "scaleStandard"));
    scale->addStretch(1);
    scale->addWidget(scaleText(formatted(value, range.upper), "scaleUpper"));
    column->addLayout(scale);
    column->addWidget(note(help(value), row));
    parts.status = new QLabel(row);
    parts.status->setObjectName("status");
    parts.status->setTextFormat(Qt::PlainText);
    parts.status->setWordWrap(true);
    parts.status->setFont(Typography::caption());
    column->addWidget(parts.status);
    return row;
}

QWidget* SensitivityControl::buildSwitchRow(DetectionSwitch value) {
    SwitchRow& parts = switchRows_[value];
    auto* row = new QWidget();
    row->setObjectName(QString::fromLatin1(DetectionSwitches::rawValue(value).data(),
                                           static_cast<int>(DetectionSwitches::rawValue(value).size())) +
                       "Row");
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    parts.toggle = new QCheckBox(title(value), row);
    parts.toggle->setObjectName("toggle");
    parts.toggle->setFont(Typography::systemFont(12, QFont::Medium));
    // clicked comes from the user alone, while toggled would also fire when refresh() calls
    // setChecked(). That is why the checkbox needs no signal blocker, unlike the slider.
    connect(parts.toggle, &QCheckBox::clicked, this, [this, value](bool on) {
        // The inner function refers to locals of this handler, so it has to run before
        // editDetectionTuning() returns.
        model_.settingsOps.editDetectionTuning(
            [&](app::DetectionTuningDraft& draft) { draft.edit(value, on); });
        // Qt has already flipped the box; the refresh sets it to what the draft holds now, should
        // the edit have ended differently.
        tracker_->refreshNow();
    });
    column->addWidget(parts.toggle);
    column->addWidget(note(help(value), row));
    parts.status = new QLabel(row);
    parts.status->setObjectName("status");
    parts.status->setTextFormat(Qt::PlainText);
    parts.status->setWordWrap(true);
    parts.status->setFont(Typography::caption());
    column->addWidget(parts.status);
    return row;
}

QWidget* SensitivityControl::buildFooter() {
    auto* footer = new QWidget();
    footer->setObjectName("sensitivityFooter");
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    footerNote_ = note(QString(), footer);
    footerNote_->setObjectName("footerNote");
    column->addWidget(footerNote_);
    restore_ = new QPushButton(QStringLiteral("Restaurar padrões"), footer);
    restore_->setObjectName("restoreButton");
    restore_->setFlat(true);
    discard_ = new QPushButton(QStringLiteral("Descartar"), footer);
    discard_->setObjectName("discardButton");
    discard_->setFlat(true);
    apply_ = new QPushButton(QStringLiteral("Aplicar"), footer);
    apply_->setObjectName("applyButton");
    widgets::makeProminent(apply_);
    for (QPushButton* button : {restore_, discard_, apply_}) {
        button->setFont(Typography::callout());
    }
    // The footer buttons just call the model and leave the widgets alone; what changes there comes
    // back through the tracker and refresh().
    connect(restore_, &QPushButton::clicked, this, [this] { model_.settingsOps.restoreDetectionDefaults(); });
    connect(discard_, &QPushButton::clicked, this, [this] {
        model_.settingsOps.editDetectionTuning(
            [](app::DetectionTuningDraft& draft) { draft.discardChanges(); });
    });
    connect(apply_, &QPushButton::clicked, this, [this] { model_.settingsOps.applyDetectionTuning(); });
    // The form without a heading gives the restore button a line of its own, so the footer needs
    // less width than with all three side by side.
    if (showHeading_) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        row->addWidget(restore_);
        row->addStretch(1);
        row->addWidget(discard_);
        row->addWidget(apply_);
        column->addLayout(row);
    } else {
        column->addWidget(restore_, 0, Qt::AlignLeft);
        auto* row = new QHBoxLayout();
        row->addWidget(discard_);
        row->addStretch(1);
        row->addWidget(apply_);
        column->addLayout(row);
    }
    return footer;
}

// Qt sends this each time the control becomes visible, so the settings are read again on a later
// visit too. Nothing waits for the detached task here; its result reaches the widgets through the
// model.
void SensitivityControl::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The model re-reads the engine's settings (unless the link is down or a request is pending)
    // and drops the answer when the connection or the scope moved meanwhile.
    platform::detach(model_.settingsOps.refreshDetectionTuning());
}

// The common path for steppers, slider and presets. The number may be off a step or past an end,
// so callers must not assume the draft now holds exactly what they passed; the refresh shows what
// it holds.
void SensitivityControl::edit(DetectionNumeric value, double number) {
    model_.settingsOps.editDetectionTuning(
        [&](app::DetectionTuningDraft& draft) { draft.edit(value, number); });
    // The slider follows the snapped draft at once.
    tracker_->refreshNow();
}

// Redraws everything from the model and can run at any time with the same outcome for the same
// state. It gathers the conditions shared by all rows first, then goes through numbers, switches,
// presets, readout and footer. It must not edit the model: the draft is held by reference
// throughout, and an edit from here would ask for another refresh.
void SensitivityControl::refresh() {
    const app::DetectionTuningDraft& draft = model_.settings.detectionTuning.get();
    const bool connected = model_.link.connection.get().isConnected();
    const bool readOnly = model_.linkOps.isReadOnly();
    const std::optional<records::EngineState>& state = model_.link.state.get();
    // Missing state and state without a detection part both end up as an empty optional, so the
    // code below has one case to test.
    const std::optional<records::DetectionStatus> detection = state ? state->detection : std::nullopt;
    const bool accepts = connected && !readOnly;
    // A read key does not read the settings: a value it never got is not read, not missing.
    const auto unread = [readOnly](bool known) { return readOnly && !known; };
    const bool pending = draft.isPending();
    const bool ground = model_.settingsOps.groundTuningAvailable();

    for (auto& [value, parts] : numericRows_) {
        const app::AppliedSetting<double>& setting = draft.numeric.at(value);
        // A value the engine has not reported cannot be edited, since there is nothing to compare
        // a draft with. The ground contrast also needs a usable ground area in the scene; the
        // other numbers do not.
        const bool enabled = accepts && !pending && setting.effective.has_value() &&
                             (value != DetectionNumeric::floorGround || ground);
        // Marks a value that differs from the one in effect: 2.5 over an effective 2 turns cyan.
        // Without an effective value nothing counts as prepared.
        const bool prepared = setting.effective && setting.draft != *setting.effective;
        // The draft holds a number even when the engine reported none, so showing it would pass it
        // off as a known setting.
        const QString exact =
            setting.effective ? formatted(value, setting.draft) : QStringLiteral("Não informado");
        setText(parts.stepperText, exact);
        setSpokenTexts(parts.stepperText, title(value) + QStringLiteral(", valor exato: ") + exact, {});
        // The name stays as built and the description alone carries the value, so the button keeps
        // its identity while its reading changes.
        for (QToolButton* button : {parts.minus, parts.plus}) {
            setSpokenTexts(button, button->accessibleName(), title(value) + QStringLiteral(": ") + exact);
        }
        setColor(parts.stepperText, prepared ? Theme::cyan() : Theme::textPrimary());
        // At an end of the range the step that would leave it is offered no more.
        const DetectionNumerics::ClosedRange range = DetectionNumerics::range(value);
        // A millionth of a step absorbs rounding errors from repeated additions. With an upper end
        // of 10 and a step of 0.5 the slack is 0.0000005, so a draft of 9.9999999 counts as the
        // end and the plus button is disabled.
        const double slack = DetectionNumerics::step(value) * 1e-6;
        focusHold_.setEnabled(parts.minus, enabled && setting.draft > range.lower + slack);
        focusHold_.setEnabled(parts.plus, enabled && setting.draft < range.upper - slack);
        focusHold_.setEnabled(parts.slider, enabled);
        {
            // Without the block, setValue() would emit valueChanged and call edit() from inside
            // the refresh. That could also change the draft: 3.2 in a range from 2 with a step of
            // 0.5 sits at position 2 and would come back as 3. The inner scope ends the block as
            // soon as the slider has moved.
            QSignalBlocker block(parts.slider);
            parts.slider->setValue(tickFor(value, setting.draft));
        }
        // A read key without the value gets its own message, not the one for a missing setting.
        // The value is captured under its own name because lambdas could not capture structured
        // bindings before C++20.
        const ColoredText status =
            unread(setting.effective.has_value())
                ? readKeyStatus()
                : appliedStatus<double>(
                      setting, [value = value](const double& number) { return formatted(value, number); });
        setText(parts.status, status.text);
        setColor(parts.status, status.color);
    }
    for (auto& [value, parts] : switchRows_) {
        const app::AppliedSetting<bool>& setting = draft.switches.at(value);
        parts.toggle->setChecked(setting.draft);
        // Switches follow the same conditions as the numbers except for the ground area, which
        // none of them depends on here.
        focusHold_.setEnabled(parts.toggle, accepts && !pending && setting.effective.has_value());
        const ColoredText status =
            unread(setting.effective.has_value()) ? readKeyStatus() : appliedStatus<bool>(setting, onOff);
        setText(parts.status, status.text);
        setColor(parts.status, status.color);
    }

    const app::AppliedSetting<double>& floor = draft.numeric.at(DetectionNumeric::floorGround);
    for (std::size_t i = 0; i < presetButtons_.size(); ++i) {
        // Compared exactly, so a draft one step beside a preset leaves that preset unmarked. The
        // mark follows the draft, not the value in effect, and therefore moves as soon as the
        // operator edits.
        const bool chosen = floor.draft == static_cast<double>(SensitivityControl::presets[i].value);
        presetButtons_[i]->setProperty("chosen", chosen);
        setColor(presetButtons_[i], chosen ? Theme::cyan() : Theme::textSecondary());
    }
    // The buttons are held one by one (the focus comes back to the one pressed), the row with them.
    const bool presetsOn = accepts && !pending && ground && floor.effective.has_value();
    // When turning on, the row comes first: a child of a disabled widget stays disabled whatever
    // is set on it, and a disabled button cannot take the focus back.
    if (presetsOn) {
        presetRow_->setEnabled(true);
    }
    for (QPushButton* button : presetButtons_) {
        focusHold_.setEnabled(button, presetsOn);
    }
    // When turning off, the row comes last. Disabling it first would take the focus from the
    // pressed button before focusHold_ had dealt with that button.
    presetRow_->setEnabled(presetsOn);
    groundNote_->setVisible(!ground);
    // Tests whether a reserve was reported, not whether it is above zero; a reported 0 is shown as
    // well.
    const bool reserve = detection && detection->skyReserve;
    reserveNote_->setVisible(reserve);
    if (reserve) {
        setText(reserveNote_,
                QStringLiteral("Reserva aplicada nesta cena: ") + QString::number(*detection->skyReserve) +
                    QStringLiteral(" candidatos por polaridade. Sem céu válido, fica em zero."));
    }
    // Without a detection status the block is hidden and its lines keep their old texts, which are
    // written anew before it is next visible.
    readout_->setVisible(detection.has_value());
    if (detection) {
        const std::optional<std::string> count =
            app::DetectionFloor::countText(detection->nObservations, detection->nObservationsByBand);
        // The line is hidden when there is no count, and the fallback keeps an empty optional from
        // being dereferenced for its text.
        countLine_->setVisible(count.has_value());
        setText(countLine_, QString::fromStdString(count.value_or("")));
        setText(modeLine_, QString::fromStdString(app::DetectionFloor::modeLine(detection->floorMode,
                                                                                detection->floorHorizonY)));
        const std::optional<std::string> reason =
            app::DetectionFloor::reasonLine(detection->floorMode, detection->floorReason);
        reasonLine_->setVisible(reason.has_value());
        setText(reasonLine_, QString::fromStdString(reason.value_or("")));
    }

    setText(footerNote_, sensitivityFooterNote(connected, readOnly, pending, draft.dirtyCount()));
    // Restoring defaults makes sense without prepared changes, so it needs just a connection that
    // accepts edits and no pending request; discarding needs at least one changed value.
    focusHold_.setEnabled(restore_, accepts && !pending);
    focusHold_.setEnabled(discard_, accepts && !pending && draft.dirtyCount() >= 1);
    apply_->setText(pending ? QStringLiteral("Aplicando…") : QStringLiteral("Aplicar"));
    // Asks the model whether a change can be applied instead of using the dirty count, so the
    // button follows the model's own rule and may stay disabled while discarding is offered.
    focusHold_.setEnabled(apply_, accepts && !pending && model_.settingsOps.hasApplicableDetectionChanges());
}

} // namespace orvane::settings
