/*
 * Builds the form for the engine's detection, recording, clip and server settings, and carries
 * values between it and the engine. The constructor ties each control through a binding to one
 * record field in form_; loadFields() fills them from the engine's settings and save() sends the
 * patch made from them. gate_ remembers which endpoint generation the values came from, and saving
 * is refused unless that is the current one. refresh() drives the rest: it renews the gate, starts
 * over for another processor, reloads changed settings and picks the visible sections.
 */
#include "settings/MonitoringSettings.h"

#include "app-model/LinkState.h"
#include "app-model/SettingsState.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/SettingsPatch.h"
#include "settings/BuildStampRows.h"
#include "settings/NumberRules.h"
#include "settings/ServerFieldRules.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsTexts.h"
#include "widgets/LabeledSlider.h"
#include "widgets/Typography.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

namespace orvane::settings {

using widgets::Typography;

namespace {

// A labelled slider row of this tab, its title in the tab's label column.
QSlider* sliderRow(widgets::LabelColumn& labels, const QString& title, int valueWidth, QVBoxLayout* into,
                   const char* name, QLabel** valueLabel, QWidget** rowOut = nullptr) {
    // The caller gets the slider back for its binding and the value label through valueLabel,
    // because updateDependents() writes that text. rowOut is passed just for rows that are greyed
    // as a whole, title and value included.
    const widgets::LabeledSlider parts =
        widgets::labeledSlider(title, valueWidth, labels, QString::fromLatin1(name));
    into->addWidget(parts.row);
    *valueLabel = parts.value;
    if (rowOut != nullptr) {
        *rowOut = parts.row;
    }
    return parts.slider;
}

} // namespace

MonitoringSettings::MonitoringSettings(Parts model, QWidget* parent)
    : EngineSettingsTab(model.busyKeys, parent)
    , model_(model) {
    FormPage* page = FormPage::filling(this);
    auto* labels = new widgets::LabelColumn(this);

    // A read key reads none of these settings: the tab says so instead of showing values that are
    // not the processor's.
    QVBoxLayout* unread = page->section(QString(), "unreadSection").column;
    const ColoredText status = readKeyStatus();
    caption(status.text, status.color, unread, "unreadStatus");
    caption(QStringLiteral("Os ajustes de monitoramento deste servidor só são lidos e alterados com "
                           "acesso de administrador, no servidor de origem."),
            unread);

    using records::ClipPolicySettings;
    using records::ContinuousSettings;
    using records::DetectionSettings;
    using records::RecordingSettings;
    using records::ServerSettings;

    // An engine that reports its settings without some of these sections: the values shown for
    // them are this form's own, and saving sends them.
    QVBoxLayout* absent = page->section(QString(), "absentSection").column;
    // Starts empty; refresh() writes the names of the sections the engine left out and hides the
    // whole section when there are none.
    absentNote_ = caption(QString(), presentation::Theme::orange(), absent, "absentNote");

    QVBoxLayout* detection = page->section(QStringLiteral("Detecção"), "detectionSection").column;
    // form_ takes ownership of the binding and hands back a plain pointer, kept here because
    // updateDependents() reads it. The numbers are lowest value, highest value, step and the
    // form's own value: 0.2 to 5 seconds in steps of 0.1, with 0.7 as its own. The formatter shows
    // one decimal to match the step.
    minDur_ = form_.add(
        std::make_unique<SliderBinding>(sliderRow(*labels, QStringLiteral("Duração mínima da trilha"), 50,
                                                  detection, "minDur", &minDurLabel_),
                                        0.2, 5, 0.1, 0.7, [](double s) { return secondsLabel(s, 1); }),
        sections::detection, &DetectionSettings::minTrackDurationS);
    caption(QStringLiteral(
                "A sensibilidade de terreno é ajustada em Observar e só fica disponível quando o motor "
                "publica onde ela atua."),
            detection);
    // The returned pointer is dropped because no other control depends on this box; form_ still
    // owns the binding and includes it in loading and in the patch.
    form_.add(std::make_unique<CheckBinding>(
                  toggle(QStringLiteral("Proteger luzes lentas de serem absorvidas pelo fundo"), detection,
                         "protectSlow"),
                  true),
              sections::detection, &DetectionSettings::protectSlowLights);

    QVBoxLayout* recording = page->section(QStringLiteral("Gravação"), "recordingSection").column;
    recEnabled_ = form_.add(
        std::make_unique<CheckBinding>(
            toggle(QStringLiteral("Gravar vídeos (histórico e eventos)"), recording, "recEnabled"), true),
        sections::recording, &RecordingSettings::enabled);
    // Two member pointers form a path: the first picks the continuous part inside the recording
    // section, the second the field in it. The clip policy fields below are reached the same way.
    continuousEnabled_ = form_.add(
        std::make_unique<CheckBinding>(
            toggle(QStringLiteral("Gravação contínua da câmera"), recording, "continuousEnabled"), true),
        sections::recording, &RecordingSettings::continuous, &ContinuousSettings::enabled);
    auto* retention = new QComboBox();
    retention->setObjectName("retentionHours");
    controlRow(QStringLiteral("Manter histórico"), retention, recording);
    retentionHours_ =
        form_.add(std::make_unique<ComboBinding<double>>(
                      retention,
                      std::vector<ComboBinding<double>::Choice>{{QStringLiteral("2 horas"), 2.0},
                                                                {QStringLiteral("6 horas"), 6.0},
                                                                {QStringLiteral("24 horas"), 24.0}},
                      2.0, [](const double& hours) { return retentionLabel(hours); }),
                  sections::recording, &RecordingSettings::continuous, &ContinuousSettings::retentionHours);
    auto* budget = new NumberField(3);
    budget->setObjectName("continuousBudget");
    // The rule receives the number and names the field in its message, so the title here should
    // stay the same as the one of the row below.
    budget->setRule([](double megabytes) {
        return NumberRules::megabytesProblem("Limite do histórico (MB)", megabytes);
    });
    controlRow(QStringLiteral("Limite do histórico (MB)"), budget, recording);
    continuousBudget_ = form_.add(std::make_unique<DoubleSpinBinding>(budget, 10000), sections::recording,
                                  &RecordingSettings::continuous, &ContinuousSettings::maxMb);
    caption(QStringLiteral(
                "O histórico sobrescreve somente seus trechos mais antigos. Eventos de luzes ficam em "
                "vídeos separados. Se o limite de espaço chegar antes, o histórico disponível será menor "
                "que o período escolhido. Grava enquanto a câmera e o motor estiverem ativos."),
            recording);
    preRoll_ =
        form_.add(std::make_unique<SliderBinding>(sliderRow(*labels, QStringLiteral("Pré-evento"), 50,
                                                            recording, "preRoll", &preRollLabel_),
                                                  0, 60, 1, 10, [](double s) { return secondsLabel(s, 0); }),
                  sections::recording, &RecordingSettings::preRollS);
    postRoll_ =
        form_.add(std::make_unique<SliderBinding>(sliderRow(*labels, QStringLiteral("Pós-evento"), 50,
                                                            recording, "postRoll", &postRollLabel_),
                                                  0, 120, 1, 20, [](double s) { return secondsLabel(s, 0); }),
                  sections::recording, &RecordingSettings::postRollS);

    QVBoxLayout* clips =
        page->section(QStringLiteral("Gravar só o que tem rastro"), "clipPolicySection").column;
    smartClips_ = form_.add(
        std::make_unique<CheckBinding>(
            toggle(QStringLiteral("Exigir trajetória medida para gravar vídeo"), clips, "smartClips"), true),
        sections::recording, &RecordingSettings::clipPolicy, &ClipPolicySettings::enabled);
    caption(QStringLiteral(
                "O evento sempre entra no catálogo. Isto decide só quem ganha arquivo de vídeo: sem "
                "trajetória, fica o registro leve (evento, quadros-chave e trilha), sem ocupar disco."),
            clips);
    // The row itself is kept as well as the slider, since updateDependents() disables title,
    // slider and value together when smart clips are off.
    minNet_ = form_.add(
        std::make_unique<SliderBinding>(sliderRow(*labels, QStringLiteral("Deslocamento mínimo para gravar"),
                                                  60, clips, "minNet", &minNetLabel_, &minNetRow_),
                                        5, 300, 5, 40, pixelsLabel),
        sections::recording, &RecordingSettings::clipPolicy, &ClipPolicySettings::minNetDisplacementPx);
    minPathNet_ = form_.add(std::make_unique<SliderBinding>(
                                sliderRow(*labels, QStringLiteral("Piso de deslocamento no percurso longo"),
                                          60, clips, "minPathNet", &minPathNetLabel_, &minPathNetRow_),
                                0, 100, 5, 20, pixelsLabel),
                            sections::recording, &RecordingSettings::clipPolicy,
                            &ClipPolicySettings::minPathNetDisplacementPx);
    caption(QStringLiteral(
                "Um percurso longo só conta como trajetória se a luz também tiver saído do lugar. Sem "
                "esse piso, o centroide de um poste tremendo percorre centenas de pixels sem sair de onde "
                "está e passa por trajetória."),
            clips);
    recordNewStatic_ = form_.add(
        std::make_unique<CheckBinding>(
            toggle(QStringLiteral("Gravar a primeira vez que uma luz parada aparece num ponto novo"), clips,
                   "recordNewStatic"),
            true),
        sections::recording, &RecordingSettings::clipPolicy, &ClipPolicySettings::recordNewStaticLights);
    caption(QStringLiteral(
                "Uma luz que surge do nada e fica parada é gravada nessa primeira vez. Se voltar a "
                "aparecer no mesmo ponto da imagem (poste, estrela, refletor), vira contexto conhecido e "
                "só rende registro leve."),
            clips);
    recordTransients_ =
        form_.add(std::make_unique<CheckBinding>(
                      toggle(QStringLiteral("Gravar transitórios breves mesmo sem trajetória longa"), clips,
                             "recordTransients"),
                      true),
                  sections::recording, &RecordingSettings::clipPolicy, &ClipPolicySettings::recordTransients);
    lateStart_ =
        form_.add(std::make_unique<CheckBinding>(
                      toggle(QStringLiteral("Começar a gravar se uma luz parada passar a se mover"), clips,
                             "lateStart"),
                      true),
                  sections::recording, &RecordingSettings::clipPolicy, &ClipPolicySettings::lateStartEnabled);
    caption(QStringLiteral(
                "Nesse caso a gravação começa no instante em que o movimento é medido e cobre o evento "
                "até onde o buffer alcança; o app informa o trecho realmente gravado."),
            clips);

    QVBoxLayout* server = page->section(QStringLiteral("Servidor"), "serverSection").column;
    // Not kept in a member, as nothing else on the tab follows it.
    form_.add(std::make_unique<CheckBinding>(
                  toggle(QStringLiteral("Modo LAN (exige token)"), server, "lanMode"), false),
              sections::server, &ServerSettings::lanMode);
    auto* host = new QLineEdit();
    host->setObjectName("bindHost");
    host->setMinimumWidth(200);
    controlRow(QStringLiteral("Endereço de escuta"), host, server);
    bindHost_ = form_.add(std::make_unique<LineEditBinding>(host, "127.0.0.1"), sections::server,
                          &ServerSettings::bindHost);
    bindHostProblem_ = caption(QString(), presentation::Theme::orange(), server, "bindHostProblem");
    bindHostProblem_->hide();
    auto* port = new QSpinBox();
    port->setObjectName("port");
    // A QSpinBox accepts 0 to 99 unless told otherwise and holds its value within its range. With
    // the full int range a port such as 70000 stays as typed, so the port rule can judge it and
    // the operator sees the message instead of a silently changed number.
    port->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    port->setButtonSymbols(QAbstractSpinBox::NoButtons);
    port->setMinimumWidth(100);
    port->setAlignment(Qt::AlignRight);
    controlRow(QStringLiteral("Porta"), port, server);
    port_ =
        form_.add(std::make_unique<IntegerSpinBinding>(port, 8765), sections::server, &ServerSettings::port);
    // Hidden until updateDependents() finds a problem; the line then appears below its own field.
    portProblem_ = caption(QString(), presentation::Theme::orange(), server, "portProblem");
    portProblem_->hide();
    caption(QStringLiteral(
                "O motor escuta apenas em loopback por padrão. O Ollama nunca é exposto publicamente. A "
                "autenticação é decidida pelo listener ligado na inicialização: alterações no servidor "
                "valem após reiniciar o motor."),
            server);
    server->addWidget(new ServerEffectiveRows(model_.link, model_.settings));

    QVBoxLayout* actions = page->section(QString(), "actionsSection").column;
    const SaveRow saving = saveRow([this] { save(); }, [this] { load(); });
    saveButton_ = saving.save;
    QHBoxLayout* row = saving.row;
    row->addWidget(caption(QStringLiteral("A captura e a gravação têm prioridade sobre análises."), nullptr));
    actions->addLayout(row);
    page->finish();
    // The sections are looked up by the object names given to page->section() above. A name
    // changed in one place only would give a null pointer here, which refresh() would then
    // dereference.
    unreadNote_ = findChild<QWidget*>(QStringLiteral("unreadSection"));
    absentSection_ = findChild<QWidget*>(QStringLiteral("absentSection"));
    // These are the sections with values and buttons, which refresh() shows or hides together, in
    // contrast to the unread note.
    for (const char* name :
         {"detectionSection", "recordingSection", "clipPolicySection", "serverSection", "actionsSection"}) {
        valueSections_.push_back(findChild<QWidget*>(QString::fromLatin1(name)));
    }

    // Attached only now, when all the controls that updateDependents() reads exist. The retention
    // and budget bindings get no handler, because that method merely enables or disables them and
    // nothing follows from their values.
    const auto dependents = [this] { updateDependents(); };
    for (FieldBinding<double>* binding :
         std::initializer_list<FieldBinding<double>*>{minDur_, preRoll_, postRoll_, minNet_, minPathNet_}) {
        binding->changed = dependents;
    }
    bindHost_->changed = dependents;
    port_->changed = dependents;
    recEnabled_->changed = dependents;
    continuousEnabled_->changed = dependents;
    smartClips_->changed = dependents;
    // Separate from the handlers above: those redraw what hangs on a value, while this one reports
    // that the form has edits to keep.
    form_.onEdit = [this] { noteEdits(); };

    // Must come after the lookups and handlers above, as refresh() uses the section pointers.
    observe();
}

MonitoringSettings::~MonitoringSettings() = default;

// Fills the form from the engine's last reported settings, keeping the operator's edits if asked
// to. Without settings it returns before marking the gate, so the tab stays unsaveable until
// values arrive.
void MonitoringSettings::loadFields(bool keepEdits) {
    const std::optional<records::EngineSettings>& settings = model_.settings.engineSettings.peek();
    if (!settings) {
        return;
    }
    // Loading comes before the mark, so the gate never vouches for a form that still holds older
    // values, and before updateDependents(), which reads the loaded values.
    form_.load(*settings, keepEdits);
    // Read from the engine in use, whatever sections it sent: those it did not send are saved with
    // the values shown.
    gate_.markLoaded(model_.linkOps.currentGeneration());
    updateDependents();
}

bool MonitoringSettings::hasEdits() const {
    return form_.edited();
}

records::SettingsPatch MonitoringSettings::patch() const {
    return form_.patch();
}

// Returns the first problem only, host before port, or nothing when both are acceptable. That is
// enough for save() and the save button, which just ask whether there is one; updateDependents()
// asks each rule on its own, so both messages can stand at once.
std::optional<std::string> MonitoringSettings::fieldProblem() const {
    if (std::optional<std::string> problem = ServerFieldRules::bindHostProblem(bindHost_->value())) {
        return problem;
    }
    return ServerFieldRules::portProblem(port_->value());
}

void MonitoringSettings::save() {
    // Only values read from the engine in use go back to it, and none a field refuses.
    if (!gate_.loadedFor(model_.linkOps.currentGeneration()) || fieldProblem()) {
        return;
    }
    model_.settingsOps.saveSettings(patch());
    // The key must stay the same as the one refresh() passes to followOwnSave(), which is how the
    // answer to this save is told apart from other changes of the settings.
    beginSave("settings");
}

// Redraws all that follows from the form's current values: slider texts, greyed controls, server
// messages and the save button. It only reads the bindings and changes none of their values, so it
// can be called at any time after construction and as often as needed.
void MonitoringSettings::updateDependents() {
    minDurLabel_->setText(minDur_->shownValue());
    preRollLabel_->setText(preRoll_->shownValue());
    postRollLabel_->setText(postRoll_->shownValue());
    minNetLabel_->setText(minNet_->shownValue());
    minPathNetLabel_->setText(minPathNet_->shownValue());
    continuousEnabled_->control()->setEnabled(recEnabled_->value());
    // History needs both switches. With recording off and continuous recording still ticked,
    // history is false: the continuous box is greyed but keeps its tick, and retention and budget
    // are greyed too.
    const bool history = recEnabled_->value() && continuousEnabled_->value();
    retentionHours_->control()->setEnabled(history);
    continuousBudget_->control()->setEnabled(history);
    // The details of the clip policy matter only while it is on; turned off, two slider rows and
    // three boxes are greyed and keep their values for when it is turned on again.
    const bool smart = smartClips_->value();
    minNetRow_->setEnabled(smart);
    minPathNetRow_->setEnabled(smart);
    recordNewStatic_->control()->setEnabled(smart);
    recordTransients_->control()->setEnabled(smart);
    lateStart_->control()->setEnabled(smart);
    // The message also becomes the field's accessible description, so a screen reader gives it
    // along with the field. With no problem the text is empty, which clears the description left
    // by an earlier one.
    const auto tell = [](QLabel* line, QWidget* field, const std::optional<std::string>& problem) {
        const QString text = problem ? QString::fromStdString(*problem) : QString();
        line->setText(text);
        line->setVisible(problem.has_value());
        field->setAccessibleDescription(text);
    };
    tell(bindHostProblem_, bindHost_->control(), ServerFieldRules::bindHostProblem(bindHost_->value()));
    tell(portProblem_, port_->control(), ServerFieldRules::portProblem(port_->value()));
    // Needed here because correcting the host or the port can make the form saveable without any
    // change of the connection.
    updateSaveButton();
}

void MonitoringSettings::updateSaveButton() {
    // All four must hold: a live connection, more than read access, values loaded for the current
    // generation and acceptable server fields. The connection is read with peek() because this
    // also runs from edit handlers; refresh() does the observed read itself.
    saveButton_->setEnabled(model_.link.connection.peek().isConnected() && !model_.linkOps.isReadOnly() &&
                            gate_.loadedFor(model_.linkOps.currentGeneration()) && !fieldProblem());
}

// Runs when an observed value changes. Its order matters: first the gate, then a reload that may
// mark it again, and last the visibility and the save button, which depend on that mark.
void MonitoringSettings::refresh() {
    (void)model_.link.api.get();
    // Another processor: the form starts over. A new connection to the same one keeps what the
    // operator typed; either waits for the engine's values again.
    const FormGate::Renewal renewal = gate_.renew(model_.linkOps.currentGeneration());
    if (renewal == FormGate::Renewal::otherProcessor) {
        // Drops values and edits alike, so that what was typed for one processor is not sent to
        // another.
        form_.reset();
    }
    if (renewal != FormGate::Renewal::none) {
        // Emptying seen_ makes the comparison below fail, so the settings are loaded again and the
        // gate marked, even if the new connection reports exactly the values seen before.
        seen_.reset();
        updateDependents();
    }
    // True when the change at hand answers this tab's own save. The reload then replaces the edits
    // with the engine's values; on any other change the edits are kept.
    const bool answering = followOwnSave("settings");
    const std::optional<records::EngineSettings>& settings = model_.settings.engineSettings.get();
    // There are two levels: an empty seen_ means nothing was compared yet, while a seen_ holding
    // an empty value means the engine had no settings. Without the comparison each redraw, such as
    // one for the connection alone, would load the form again.
    if (!seen_ || *seen_ != settings) {
        seen_ = settings;
        loadFields(!answering);
        // After the load, since that may have replaced the edits being reported.
        noteEdits();
    }
    // Asked only now, because loadFields() above may just have marked the gate.
    const bool loaded = gate_.loadedFor(model_.linkOps.currentGeneration());
    // Read-only access alone does not hide the values: if they were loaded for this generation the
    // sections stay visible, and updateSaveButton() keeps saving off.
    const bool unread = model_.linkOps.isReadOnly() && !loaded;
    for (QWidget* section : valueSections_) {
        section->setVisible(!unread);
    }
    unreadNote_->setVisible(unread);
    // Computed only from loaded settings, so a form still waiting for the engine claims no section
    // is missing. If the engine sent recording and server but no detection, only "Detecção" is
    // passed as false and the note appears.
    const QString absent = loaded && settings
                               ? absentSectionsText({{"Detecção", settings->detection.has_value()},
                                                     {"Gravação", settings->recording.has_value()},
                                                     {"Servidor", settings->server.has_value()}})
                               : QString();
    absentNote_->setText(absent);
    absentSection_->setVisible(!absent.isEmpty());
    // Read here so that a change of the link redraws the form.
    (void)model_.link.connection.get();
    // Repeated at the end because neither a load that was skipped nor a changed connection would
    // otherwise update the button.
    updateSaveButton();
}

} // namespace orvane::settings
