/*
 * Lets the operator declare the time delay of a live source, and shows the calibration applied by
 * the engine or stored with the source. refresh() derives visibility, enabled buttons and status
 * rows from the model, the two number fields and the saving and error members, while showOutcome()
 * does the same for the last answer. save(), remove() and revalidate() each wrap one client call
 * and pass it to run(), which sends it, drops an answer that is out of date and updates the panel.
 * refresh() never writes the input fields, so what is being typed survives model changes; they are
 * filled through fillFrom(), from loadFields() or after an answer.
 */
#include "station/TimeCalibrationPanel.h"

#include "app-model/BusyOperations.h"
#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/StationState.h"
#include "connection/APIClient.h"
#include "platform/Async.h"
#include "platform/Failure.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "records/RawObject.h"
#include "station/SceneTab.h"
#include "station/StationTexts.h"
#include "station/StationWidgets.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/ExpanderReading.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/ProminentButton.h"
#include "widgets/SelectableText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::station {

using presentation::Labels;
using presentation::Theme;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

// Each entry holds the method's value for the request, then the label shown for it.
constexpr const char* knownMethods[][2] = {{"clock_in_frame", "Relógio filmado"}, {"other", "Outro"}};
// Durations in seconds with their labels, such as 21600 / 3600 = 6 for "6 h". The constructor
// preselects by position, so a reordering here changes the default.
constexpr std::pair<double, const char*> validities[] = {
    {3600, "1 h"}, {21600, "6 h"}, {43200, "12 h"}, {86400, "24 h"}};

// Takes over `text`, which may have been made without a parent. Callers keep the returned box,
// because hiding it hides the symbol along with the text.
QWidget* symbolRow(const widgets::SymbolName& symbol, QWidget* text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(textView(widgets::Symbols::glyph(symbol),
                            widgets::Symbols::font(Typography::caption().pixelSize()), Theme::orange(), box),
                   0, Qt::AlignTop);
    text->setParent(box);
    row->addWidget(text, 1);
    return box;
}

widgets::KeyValueRow* statusRow(const char* name, const QString& key, QWidget* parent) {
    auto* row =
        new widgets::KeyValueRow(key, QString(), Theme::textSecondary(), std::nullopt, std::nullopt, parent);
    row->setObjectName(QString::fromLatin1(name));
    return row;
}

} // namespace

TimeCalibrationPanel::TimeCalibrationPanel(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName("timeCalibrationPanel");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QWidget();
    auto* stack = widgets::stack(group, 0);
    outer->addWidget(widgets::panel(group, 12, false));

    disclosure_ = new QToolButton(group);
    disclosure_->setObjectName("timeCalibrationDisclosure");
    disclosure_->setText(QStringLiteral("Calibração temporal do fluxo (opcional)"));
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setArrowType(Qt::RightArrow);
    widgets::readAsExpander(disclosure_);
    disclosure_->setCheckable(true);
    disclosure_->setAutoRaise(true);
    disclosure_->setFont(Typography::body());
    connect(disclosure_, &QToolButton::toggled, this, &TimeCalibrationPanel::setExpanded);
    stack->addWidget(disclosure_);

    body_ = new QWidget(group);
    body_->setObjectName("timeCalibrationBody");
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);
    stack->addWidget(body_);

    // How to measure.
    column->addWidget(textView(
        QStringLiteral(
            "Filme um relógio com segundos (celular ou relógio na tela deste computador) na frente da "
            "câmera, "
            "compare o horário que aparece no vídeo com o horário real no mesmo instante e informe a "
            "diferença em segundos como atraso. A incerteza é o total que você garante: erro do relógio do "
            "computador mais o quanto o atraso varia. Meça de novo se a rede, a câmera ou a qualidade do "
            "vídeo mudarem."),
        Typography::callout(), Theme::textSecondary(), body_, nullptr, 0));
    column->addWidget(
        textView(QStringLiteral("Opcional. Sem isso, o rastreamento, o catálogo e as gravações funcionam "
                                "normalmente; apenas satélites, aeronaves e estrelas ficam indisponíveis."),
                 Typography::caption(), Theme::textTertiary(), body_, nullptr, 0));
    column->addWidget(
        textView(QStringLiteral("Não é o campo “Início da captura (UTC)”: aquele é o instante inicial de "
                                "um arquivo, informado manualmente, e não corrige o atraso de um fluxo ao "
                                "vivo."),
                 Typography::caption(), Theme::textTertiary(), body_, nullptr, 0));

    // The form.
    auto* fields = new QHBoxLayout();
    fields->setSpacing(10);
    fields->addWidget(labelledField(QStringLiteral("Atraso estimado (s)"), &latency_, body_, "tcLatency"), 0,
                      Qt::AlignBottom);
    fields->addWidget(
        labelledField(QStringLiteral("Incerteza declarada (s)"), &uncertainty_, body_, "tcUncertainty"), 0,
        Qt::AlignBottom);
    // Sets a combo box under a caption in the same layout as labelledField(), so the pickers line
    // up with the number fields. The combo boxes are made without a parent and get one here, as
    // their box does not exist earlier.
    const auto picker = [this](const QString& caption, QComboBox* combo) {
        auto* box = new QWidget(body_);
        auto* col = widgets::stack(box, 2);
        col->addWidget(textView(caption, Typography::caption(), Theme::textSecondary(), box));
        combo->setParent(box);
        col->addWidget(combo);
        return box;
    };
    method_ = new QComboBox();
    method_->setObjectName("tcMethod");
    method_->setFixedWidth(160);
    for (const auto& entry : knownMethods) {
        // The request value travels as item data, so method() can read it without depending on the
        // label shown.
        method_->addItem(QString::fromUtf8(entry[1]), QString::fromUtf8(entry[0]));
    }
    fields->addWidget(picker(QStringLiteral("Método"), method_), 0, Qt::AlignBottom);
    validity_ = new QComboBox();
    validity_->setObjectName("tcValidity");
    validity_->setFixedWidth(90);
    for (const auto& [seconds, label] : validities) {
        validity_->addItem(QString::fromUtf8(label), seconds);
    }
    // Selects "6 h", so a save with the picker untouched passes 21600 seconds.
    validity_->setCurrentIndex(1);
    fields->addWidget(picker(QStringLiteral("Validade"), validity_), 0, Qt::AlignBottom);
    fields->addStretch(1);
    column->addLayout(fields);
    note_ = new QLineEdit(body_);
    note_->setObjectName("tcNote");
    note_->setPlaceholderText(QStringLiteral("Nota (ex.: relógio do celular filmado às 22h)"));
    column->addWidget(note_);

    // Made without a parent because symbolRow() puts it into its own box; the same goes for the
    // error text further down.
    problem_ = textView(QString(), Typography::caption(), Theme::orange(), nullptr, "tcProblem", 0);
    problemBox_ = symbolRow("exclamationmark.circle"_sym, problem_, body_);
    column->addWidget(problemBox_);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    spinner_ = new widgets::ActivitySpinner(body_);
    buttons->addWidget(spinner_);
    save_ = new QPushButton(QStringLiteral("Salvar calibração"), body_);
    save_->setObjectName("tcSave");
    widgets::makeProminent(save_);
    connect(save_, &QPushButton::clicked, this, &TimeCalibrationPanel::save);
    buttons->addWidget(save_);
    remove_ = new QPushButton(QStringLiteral("Remover"), body_);
    remove_->setObjectName("tcRemove");
    remove_->setToolTip(
        QStringLiteral("Remove a declaração; os quadros voltam a usar apenas a hora de recepção."));
    connect(remove_, &QPushButton::clicked, this, &TimeCalibrationPanel::remove);
    buttons->addWidget(remove_);
    revalidate_ = new QPushButton(QStringLiteral("Revalidar (sessão)"), body_);
    revalidate_->setObjectName("tcRevalidate");
    connect(revalidate_, &QPushButton::clicked, this, &TimeCalibrationPanel::revalidate);
    buttons->addWidget(revalidate_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    errorText_ = new widgets::SelectableText(QString(), Typography::caption(), Theme::orange());
    errorText_->setObjectName("tcErrorText");
    errorBox_ = symbolRow("exclamationmark.triangle"_sym, errorText_, body_);
    column->addWidget(errorBox_);

    // The outcome of the last request.
    outcomeMessage_ =
        new widgets::SelectableText(QString(), Typography::callout(), Theme::textSecondary(), body_);
    outcomeMessage_->setObjectName("tcOutcomeMessage");
    column->addWidget(outcomeMessage_);
    correlation_ =
        textView(QString(), Typography::caption(), Theme::textSecondary(), body_, "tcCorrelation", 0);
    column->addWidget(correlation_);
    column->addWidget(divider(body_));

    // What is applied or stored.
    state_ = new widgets::KeyValueRow(QStringLiteral("Estado"), QString(), Theme::gray(), Theme::gray(),
                                      std::nullopt, body_);
    state_->setObjectName("tcState");
    column->addWidget(state_);
    stateMessage_ =
        new widgets::SelectableText(QString(), Typography::caption(), Theme::textSecondary(), body_);
    stateMessage_->setObjectName("tcStateMessage");
    column->addWidget(stateMessage_);
    latencyRow_ = statusRow("tcLatencyRow", QStringLiteral("Atraso declarado"), body_);
    uncertaintyRow_ = statusRow("tcUncertaintyRow", QStringLiteral("Incerteza"), body_);
    validityRow_ = statusRow("tcValidityRow", QStringLiteral("Validade"), body_);
    versionRow_ = statusRow("tcVersionRow", QStringLiteral("Versão"), body_);
    for (QWidget* row : {static_cast<QWidget*>(latencyRow_), static_cast<QWidget*>(uncertaintyRow_),
                         static_cast<QWidget*>(validityRow_), static_cast<QWidget*>(versionRow_)}) {
        column->addWidget(row);
    }
    storedNote_ =
        textView(QStringLiteral("Valores guardados nesta fonte. O estado (ativa, suspensa, vencida) vale "
                                "apenas para a captura ativa."),
                 Typography::caption(), Theme::textTertiary(), body_, "tcStoredNote", 0);
    column->addWidget(storedNote_);
    column->addWidget(
        textView(QStringLiteral("As tolerâncias de correlação não mudam: satélites ≤ 5 s, aeronaves ≤ 30 "
                                "s, estrelas ≤ 60 s. Uma incerteza declarada acima disso é guardada, mas "
                                "continua recusada."),
                 Typography::caption(), Theme::textTertiary(), body_, nullptr, 0));

    // A new button is unchecked and sends no toggled signal for that, so the body has to be hidden
    // by hand to match the right-pointing arrow.
    body_->setVisible(false);
    // Only these two fields are checked by timeCalibrationProblem(), so only they need a refresh
    // on each change. textChanged is also sent for setText(), so values written by fillFrom() are
    // checked like typed ones.
    for (QLineEdit* edit : {latency_, uncertainty_}) {
        connect(edit, &QLineEdit::textChanged, this, [this] {
            // These connections are made before the tracker exists, so a change that comes earlier
            // must find a null pointer here and be skipped.
            if (tracker_ != nullptr) {
                tracker_->refreshNow();
            }
        });
    }
    // There is no result yet, so this hides the message and the correlation line until a request
    // has been answered.
    showOutcome();
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// Works from code as well as from the button. When the button differs, setChecked() sends toggled,
// which enters here once more with the states equal; the arrow and body are then set twice to the
// same values.
void TimeCalibrationPanel::setExpanded(bool expanded) {
    if (disclosure_->isChecked() != expanded) {
        disclosure_->setChecked(expanded);
    }
    disclosure_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    body_->setVisible(expanded);
}

void TimeCalibrationPanel::refresh() {
    const std::optional<records::Source> source = selectedSource(model_.navigation, model_.stationOps);
    // The panel shows itself only for a selected source of a live kind; with no source or another
    // kind it is hidden whole.
    setVisible(source && texts::isLiveKind(source->kind));
    const bool connected = model_.link.connection.get().isConnected();
    const std::optional<records::EngineState>& engine = model_.link.state.get();
    // True when the source the engine is running is the one selected. It decides whether the
    // status rows below describe the applied calibration or the stored one.
    const bool active = source && engine && engine->activeSourceId == source->id;
    std::optional<records::TimeCalibrationState> applied;
    // An active source without a capture leaves `applied` empty. The rows then show no values even
    // if the source has a stored calibration, because the stored one is read only for an inactive
    // source.
    if (active && engine->capture) {
        applied = engine->capture->timeCalibration;
    }
    const std::optional<records::TimeCalibration> stored = source ? source->timeCalibration : std::nullopt;

    // The raw texts are judged again on each refresh, and the one result feeds the line under the
    // form, the save button's state and its tool tip, so the three cannot disagree.
    const std::optional<std::string> problem =
        texts::timeCalibrationProblem(latency_->text().toStdString(), uncertainty_->text().toStdString());
    problemBox_->setVisible(problem.has_value());
    setText(problem_, problem.value_or(std::string()));
    save_->setEnabled(source && connected && !saving_ && !problem);
    save_->setToolTip(qs(problem.value_or("Envia o atraso e a incerteza declarados para esta fonte.")));
    // Removal depends on a stored calibration and not on an active source, so it can be used while
    // the source is idle.
    remove_->setVisible(stored.has_value());
    remove_->setEnabled(!saving_ && connected);
    // An applied calibration without a state does not equal "suspended", so a missing state keeps
    // the button disabled just like a different one.
    const bool canRevalidate = active && applied && applied->state == "suspended" && connected && !saving_;
    revalidate_->setEnabled(canRevalidate);
    revalidate_->setToolTip(
        canRevalidate
            ? QStringLiteral("Confirma que a medição continua válida depois de uma reconexão ou de um "
                             "salto do relógio.")
            : QStringLiteral("Disponível apenas com esta fonte ativa e a calibração suspensa."));
    spinner_->setVisible(saving_);
    errorBox_->setVisible(error_.has_value());
    errorText_->setFullText(qs(error_.value_or(std::string())));

    // Status.
    std::optional<std::string> key;
    // An active source takes the engine's own state, which may be absent. For an inactive one the
    // key is made here: "configured" when a calibration is stored, otherwise "off".
    if (active) {
        key = applied ? applied->state : std::nullopt;
    } else {
        key = stored ? "configured" : "off";
    }
    const presentation::StateLabel label = Labels::timeCalibrationState(key);
    state_->setValue(qs(label.text));
    state_->setValueColor(label.color);
    state_->setDot(label.color);
    const QColor secondary = Theme::textSecondary();
    if (active) {
        // A missing calibration, a missing message and an empty message are treated alike: the
        // line is hidden and its text cleared.
        const bool hasMessage = applied && applied->message && !applied->message->empty();
        stateMessage_->setVisible(hasMessage);
        stateMessage_->setColor(label.color);
        stateMessage_->setFullText(hasMessage ? qs(*applied->message) : QString());
        setRow(latencyRow_, texts::secondsText(applied ? applied->latencyS : std::nullopt), secondary);
        // The sign is added only when there is a value, so a missing uncertainty reads "—" and not
        // "± —".
        setRow(uncertaintyRow_,
               applied && applied->uncertaintyS ? "± " + texts::secondsText(applied->uncertaintyS) : "—",
               secondary);
        std::string validity = "—";
        std::optional<std::string> caption;
        // The remaining time wins, then the end time, then the dash. The caption is decided
        // separately: with both a remaining time and an end time, the row shows the first as its
        // value and the second, unformatted, as its caption.
        if (applied) {
            if (const std::optional<std::string> remaining = texts::remainingText(applied->remainingS)) {
                validity = *remaining;
            } else if (applied->validUntil) {
                validity = "até " + records::Formatters::utc(*applied->validUntil);
            }
            if (applied->validUntil) {
                caption = "valid_until: " + *applied->validUntil;
            }
        }
        setRow(validityRow_, validity, secondary, caption);
        setRow(versionRow_, texts::versionText(applied ? applied->version : std::nullopt), secondary);
        storedNote_->setVisible(false);
    } else {
        stateMessage_->setVisible(false);
        setRow(latencyRow_, texts::secondsText(stored ? stored->latencyS : std::nullopt), secondary);
        setRow(uncertaintyRow_,
               stored && stored->uncertaintyS ? "± " + texts::secondsText(stored->uncertaintyS) : "—",
               secondary);
        // Called without a caption, which clears the `valid_until` one left from when the source
        // was active. A stored calibration has no countdown here, only its end time.
        setRow(validityRow_,
               stored && stored->validUntil ? "até " + records::Formatters::utc(*stored->validUntil)
                                            : std::string("—"),
               secondary);
        setRow(versionRow_, texts::versionText(stored ? stored->version : std::nullopt), secondary);
        storedNote_->setVisible(true);
    }
}

// Shows result_, which refresh() does not look at, so code that changes result_ has to call this
// as well.
void TimeCalibrationPanel::showOutcome() {
    const bool hasMessage = result_ && result_->message && !result_->message->empty();
    outcomeMessage_->setVisible(hasMessage);
    outcomeMessage_->setFullText(hasMessage ? qs(*result_->message) : QString());
    // No line appears without a result, nor when correlationLine() has nothing to say about the
    // two context values.
    const std::optional<ColouredText> line =
        result_ ? texts::correlationLine(result_->contextEnabled, result_->contextBlocked) : std::nullopt;
    correlation_->setVisible(line.has_value());
    if (line) {
        setText(correlation_, line->text);
        correlation_->setColor(line->color);
    }
}

// findData() searches the request values, not the labels, and gives -1 when nothing matches. With
// the two known methods at 0 and 1, a first unlisted one is appended at index 2, labelled with its
// raw value, and stays in the list afterwards.
void TimeCalibrationPanel::setMethod(const std::string& method) {
    int index = method_->findData(qs(method));
    if (index < 0) {
        // A method of the engine's that the picker does not list is kept and sent back as it is.
        method_->addItem(qs(method), qs(method));
        index = method_->count() - 1;
    }
    method_->setCurrentIndex(index);
}

std::string TimeCalibrationPanel::method() const {
    return method_->currentData().toString().toStdString();
}

// Writes the form from a calibration, or from absent values when there is none; a missing method
// falls back to "clock_in_frame". The validity picker is not touched and keeps the operator's last
// choice, whatever end time is stored.
void TimeCalibrationPanel::fillFrom(const std::optional<records::TimeCalibration>& stored) {
    latency_->setText(qs(texts::numberText(stored ? stored->latencyS : std::nullopt)));
    uncertainty_->setText(qs(texts::numberText(stored ? stored->uncertaintyS : std::nullopt)));
    setMethod(stored && stored->method ? *stored->method : std::string("clock_in_frame"));
    note_->setText(qs(stored ? stored->note.value_or(std::string()) : std::string()));
}

// Starts the form over for the selected source, discarding unsaved edits along with the last error
// and outcome. The members are reset first because showOutcome() and the refresh at the end read
// them.
void TimeCalibrationPanel::loadFields() {
    error_.reset();
    result_.reset();
    resultFor_.reset();
    const std::optional<records::Source> source = selectedSource(model_.navigation, model_.stationOps);
    fillFrom(source ? source->timeCalibration : std::nullopt);
    showOutcome();
    tracker_->refreshNow();
}

void TimeCalibrationPanel::save() {
    const std::optional<records::Source> source = selectedSource(model_.navigation, model_.stationOps);
    if (!source) {
        return;
    }
    // Works from the same two number texts that refresh() checks. When no body can be made from
    // the fields, nothing is sent and the form stays as it is.
    std::optional<boost::json::object> body = texts::timeCalibrationBody(
        latency_->text().toStdString(), uncertainty_->text().toStdString(), method(),
        validity_->currentData().toDouble(), note_->text().toStdString());
    if (!body) {
        return;
    }
    // The id and the body are stored in the operation itself, since it needs them independently of
    // this function's locals. The request therefore stays tied to the source selected at the
    // press, even if the selection moves on.
    const std::string id = source->id;
    run(id, [id, body = std::move(*body)](std::shared_ptr<connection::APIClient> client) {
        return client->putTimeCalibration(id, body);
    });
}

void TimeCalibrationPanel::remove() {
    const std::optional<records::Source> source = selectedSource(model_.navigation, model_.stationOps);
    if (!source) {
        return;
    }
    const std::string id = source->id;
    run(id,
        [id](std::shared_ptr<connection::APIClient> client) { return client->deleteTimeCalibration(id); });
}

// Common path of the three requests: claim the source, mark the panel as saving, send, then show
// the answer or the error. `refill` says whether the fields may be rewritten from the calibration
// after a success.
void TimeCalibrationPanel::run(const std::string& sourceID, Operation operation, Refill refill) {
    // One request per source at a time: a second press before the first answer sends nothing.
    std::optional<app::BusyClaim> held = model_.busyOps.claim("timecal-" + sourceID);
    // The key contains the source's id, so a request for one source does not hold up a request for
    // another.
    if (!held) {
        return;
    }
    // Set only once the claim is held, so a refused press changes nothing. The refresh that
    // follows disables the buttons and shows the spinner.
    saving_ = true;
    error_.reset();
    tracker_->refreshNow();
    // Turns null if the panel is destroyed while an answer is awaited, where a plain pointer would
    // dangle.
    QPointer<TimeCalibrationPanel> self(this);
    // The coroutine captures nothing and takes all it needs as parameters. Parameters are moved
    // into the coroutine's frame and last until it ends, while captures would go with this
    // temporary lambda at the first suspension. `held` is passed for that reason alone: it keeps
    // the claim for the whole run.
    platform::detach([](QPointer<TimeCalibrationPanel> self, Parts model,
                        [[maybe_unused]] app::BusyClaim held, std::string sourceID, Operation operation,
                        Refill refill) -> QCoro::Task<void> {
        // Taken once, so the request and the guard's check refer to the same client even if the
        // link gets a new one during the wait.
        const std::shared_ptr<connection::APIClient> client = model.link.api.peek();
        // The answer is this generation's and this source's, or nobody's. The source list follows
        // the engine in any case while the generation holds.
        const platform::Guard current(self, [&model, client] { return model.linkOps.isCurrent(*client); });
        // Asked again after each wait, as the operator may have selected another source in the
        // meantime.
        const auto shown = [&] { return model.navigation.selectedSourceID.peek() == sourceID; };
        const platform::Guarded<records::TimeCalibrationResponse> answer =
            co_await platform::awaitGuarded(operation(client), current);
        if (answer.gone()) {
            co_return;
        }
        if (answer) {
            // An answer for a source no longer selected is not shown, but the source list is still
            // reloaded below because the stored data may have changed.
            if (shown()) {
                self->result_ = *answer;
                self->resultFor_ = sourceID;
                self->showOutcome();
            }
            const platform::Guarded<void> reloaded =
                co_await platform::awaitGuarded(model.stationOps.reloadSources(), current);
            if (reloaded.gone()) {
                co_return;
            }
            // result_ and resultFor_ are checked again because loadFields() may have cleared them
            // during the reload, for instance when the operator went to another source and came
            // back. The fields were then filled afresh and must not be overwritten.
            if (refill == Refill::yes && reloaded && shown() && self->result_ &&
                self->resultFor_ == sourceID) {
                // The calibration in the answer is preferred if it belongs to this source.
                // Otherwise the reloaded list decides, and when that has none either, as after a
                // removal, fillFrom() receives an empty value.
                if (answer->source && answer->source->timeCalibration && answer->source->id == sourceID) {
                    self->fillFrom(answer->source->timeCalibration);
                } else {
                    const std::optional<records::Source> now = model.stationOps.source(sourceID);
                    self->fillFrom(now ? now->timeCalibration : std::nullopt);
                }
            }
        } else if (answer.failed() && shown()) {
            // Shown only while its source is still selected. The fields are left alone, so the
            // typed values can be sent again.
            self->error_ = platform::failureWhat(answer.failure());
        }

        // Reached after success and failure alike. It must come before the refresh, which reads it
        // to enable the buttons and hide the spinner.
        self->saving_ = false;
        self->tracker_->refreshNow();
    }(self, model_, std::move(*held), sourceID, std::move(operation), refill));
}

// Sends only the source's id: edits in the form play no part in a revalidation.
void TimeCalibrationPanel::revalidate() {
    const std::optional<records::Source> source = selectedSource(model_.navigation, model_.stationOps);
    if (!source) {
        return;
    }
    const std::string id = source->id;
    // A revalidation reports an outcome and leaves the stored calibration, and so the fields, as they are.
    run(
        id,
        [id](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<records::TimeCalibrationResponse> {
            // revalidationOutcome() turns the client's answer into the response type run()
            // expects, so all three requests share one path. This lambda is a coroutine too and
            // reads `id` from its own object, which run() keeps in its frame while it waits.
            co_return records::revalidationOutcome(co_await client->revalidateTimeCalibration(id));
        },
        Refill::no);
}

} // namespace orvane::station
