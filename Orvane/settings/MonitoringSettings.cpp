#include "settings/MonitoringSettings.h"

#include "app-model/LinkState.h"
#include "app-model/SettingsState.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "records/Record.h"
#include "records/SettingsPatch.h"
#include "settings/BuildStampRows.h"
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

MonitoringSettings::MonitoringSettings(app::ModelView model, QWidget* parent)
    : EngineSettingsTab(parent)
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

    QVBoxLayout* detection = page->section(QStringLiteral("Detecção"), "detectionSection").column;
    minDur_ = std::make_unique<SliderBinding>(sliderRow(*labels, QStringLiteral("Duração mínima da trilha"),
                                                        50, detection, "minDur", &minDurLabel_),
                                              0.2, 5, 0.1, 0.7, [](double s) { return secondsLabel(s, 1); });
    caption(QStringLiteral(
                "A sensibilidade de terreno é ajustada em Observar e só fica disponível quando o motor "
                "publica onde ela atua."),
            detection);
    protectSlow_ = std::make_unique<CheckBinding>(
        toggle(QStringLiteral("Proteger luzes lentas de serem absorvidas pelo fundo"), detection,
               "protectSlow"),
        true);

    QVBoxLayout* recording = page->section(QStringLiteral("Gravação"), "recordingSection").column;
    recEnabled_ = std::make_unique<CheckBinding>(
        toggle(QStringLiteral("Gravar vídeos (histórico e eventos)"), recording, "recEnabled"), true);
    continuousEnabled_ = std::make_unique<CheckBinding>(
        toggle(QStringLiteral("Gravação contínua da câmera"), recording, "continuousEnabled"), true);
    auto* retention = new QComboBox();
    retention->setObjectName("retentionHours");
    controlRow(QStringLiteral("Manter histórico"), retention, recording);
    retentionHours_ = std::make_unique<ComboBinding<double>>(
        retention,
        std::vector<ComboBinding<double>::Choice>{{QStringLiteral("2 horas"), 2.0},
                                                  {QStringLiteral("6 horas"), 6.0},
                                                  {QStringLiteral("24 horas"), 24.0}},
        2.0, [](const double& hours) { return retentionLabel(hours); });
    auto* budget = new NumberField(3);
    budget->setObjectName("continuousBudget");
    controlRow(QStringLiteral("Limite do histórico (MB)"), budget, recording);
    continuousBudget_ = std::make_unique<DoubleSpinBinding>(budget, 10000);
    caption(QStringLiteral(
                "O histórico sobrescreve somente seus trechos mais antigos. Eventos de luzes ficam em "
                "vídeos separados. Se o limite de espaço chegar antes, o histórico disponível será menor "
                "que o período escolhido. Grava enquanto a câmera e o motor estiverem ativos."),
            recording);
    preRoll_ = std::make_unique<SliderBinding>(
        sliderRow(*labels, QStringLiteral("Pré-evento"), 50, recording, "preRoll", &preRollLabel_), 0, 60, 1,
        10, [](double s) { return secondsLabel(s, 0); });
    postRoll_ = std::make_unique<SliderBinding>(
        sliderRow(*labels, QStringLiteral("Pós-evento"), 50, recording, "postRoll", &postRollLabel_), 0, 120,
        1, 20, [](double s) { return secondsLabel(s, 0); });

    QVBoxLayout* clips =
        page->section(QStringLiteral("Gravar só o que tem rastro"), "clipPolicySection").column;
    smartClips_ = std::make_unique<CheckBinding>(
        toggle(QStringLiteral("Exigir trajetória medida para gravar vídeo"), clips, "smartClips"), true);
    caption(QStringLiteral(
                "O evento sempre entra no catálogo. Isto decide só quem ganha arquivo de vídeo: sem "
                "trajetória, fica o registro leve (evento, quadros-chave e trilha), sem ocupar disco."),
            clips);
    minNet_ =
        std::make_unique<SliderBinding>(sliderRow(*labels, QStringLiteral("Deslocamento mínimo para gravar"),
                                                  60, clips, "minNet", &minNetLabel_, &minNetRow_),
                                        5, 300, 5, 40, pixelsLabel);
    minPathNet_ = std::make_unique<SliderBinding>(
        sliderRow(*labels, QStringLiteral("Piso de deslocamento no percurso longo"), 60, clips, "minPathNet",
                  &minPathNetLabel_, &minPathNetRow_),
        0, 100, 5, 20, pixelsLabel);
    caption(QStringLiteral(
                "Um percurso longo só conta como trajetória se a luz também tiver saído do lugar. Sem "
                "esse piso, o centroide de um poste tremendo percorre centenas de pixels sem sair de onde "
                "está e passa por trajetória."),
            clips);
    recordNewStatic_ = std::make_unique<CheckBinding>(
        toggle(QStringLiteral("Gravar a primeira vez que uma luz parada aparece num ponto novo"), clips,
               "recordNewStatic"),
        true);
    caption(QStringLiteral(
                "Uma luz que surge do nada e fica parada é gravada nessa primeira vez. Se voltar a "
                "aparecer no mesmo ponto da imagem (poste, estrela, refletor), vira contexto conhecido e "
                "só rende registro leve."),
            clips);
    recordTransients_ = std::make_unique<CheckBinding>(
        toggle(QStringLiteral("Gravar transitórios breves mesmo sem trajetória longa"), clips,
               "recordTransients"),
        true);
    lateStart_ = std::make_unique<CheckBinding>(
        toggle(QStringLiteral("Começar a gravar se uma luz parada passar a se mover"), clips, "lateStart"),
        true);
    caption(QStringLiteral(
                "Nesse caso a gravação começa no instante em que o movimento é medido e cobre o evento "
                "até onde o buffer alcança; o app informa o trecho realmente gravado."),
            clips);

    QVBoxLayout* server = page->section(QStringLiteral("Servidor"), "serverSection").column;
    lanMode_ = std::make_unique<CheckBinding>(
        toggle(QStringLiteral("Modo LAN (exige token)"), server, "lanMode"), false);
    auto* host = new QLineEdit();
    host->setObjectName("bindHost");
    host->setMinimumWidth(200);
    controlRow(QStringLiteral("Endereço de escuta"), host, server);
    bindHost_ = std::make_unique<LineEditBinding>(host, "127.0.0.1");
    bindHostProblem_ = caption(QString(), presentation::Theme::orange(), server, "bindHostProblem");
    bindHostProblem_->hide();
    auto* port = new QSpinBox();
    port->setObjectName("port");
    port->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    port->setButtonSymbols(QAbstractSpinBox::NoButtons);
    port->setMinimumWidth(100);
    port->setAlignment(Qt::AlignRight);
    controlRow(QStringLiteral("Porta"), port, server);
    port_ = std::make_unique<IntegerSpinBinding>(port, 8765);
    portProblem_ = caption(QString(), presentation::Theme::orange(), server, "portProblem");
    portProblem_->hide();
    caption(QStringLiteral(
                "O motor escuta apenas em loopback por padrão. O Ollama nunca é exposto publicamente. A "
                "autenticação é decidida pelo listener ligado na inicialização: alterações no servidor "
                "valem após reiniciar o motor."),
            server);
    server->addWidget(new ServerEffectiveRows(model_));

    QVBoxLayout* actions = page->section(QString(), "actionsSection").column;
    const SaveRow saving = saveRow([this] { save(); }, [this] { load(); });
    saveButton_ = saving.save;
    QHBoxLayout* row = saving.row;
    row->addWidget(caption(QStringLiteral("A captura e a gravação têm prioridade sobre análises."), nullptr));
    actions->addLayout(row);
    page->finish();
    unreadNote_ = findChild<QWidget*>(QStringLiteral("unreadSection"));
    for (const char* name :
         {"detectionSection", "recordingSection", "clipPolicySection", "serverSection", "actionsSection"}) {
        valueSections_.push_back(findChild<QWidget*>(QString::fromLatin1(name)));
    }

    const auto dependents = [this] { updateDependents(); };
    for (FieldBinding<double>* binding : std::initializer_list<FieldBinding<double>*>{
             minDur_.get(), preRoll_.get(), postRoll_.get(), minNet_.get(), minPathNet_.get()}) {
        binding->changed = dependents;
    }
    bindHost_->changed = dependents;
    port_->changed = dependents;
    recEnabled_->changed = dependents;
    continuousEnabled_->changed = dependents;
    smartClips_->changed = dependents;

    observe();
}

MonitoringSettings::~MonitoringSettings() = default;

void MonitoringSettings::loadFields() {
    const std::optional<records::EngineSettings>& settings = model_.settings.engineSettings.peek();
    if (!settings) {
        return;
    }
    if (const std::optional<records::DetectionSettings>& detection = settings->detection) {
        minDur_->load(detection->minTrackDurationS);
        protectSlow_->load(detection->protectSlowLights);
    }
    if (const std::optional<records::RecordingSettings>& recording = settings->recording) {
        recEnabled_->load(recording->enabled);
        if (recording->continuous) {
            continuousEnabled_->load(recording->continuous->enabled);
            retentionHours_->load(recording->continuous->retentionHours);
            continuousBudget_->load(recording->continuous->maxMb);
        }
        preRoll_->load(recording->preRollS);
        postRoll_->load(recording->postRollS);
        if (const std::optional<records::ClipPolicySettings>& policy = recording->clipPolicy) {
            smartClips_->load(policy->enabled);
            minNet_->load(policy->minNetDisplacementPx);
            minPathNet_->load(policy->minPathNetDisplacementPx);
            recordNewStatic_->load(policy->recordNewStaticLights);
            recordTransients_->load(policy->recordTransients);
            lateStart_->load(policy->lateStartEnabled);
        }
    }
    if (const std::optional<records::ServerSettings>& server = settings->server) {
        lanMode_->load(server->lanMode);
        bindHost_->load(server->bindHost);
        port_->load(server->port);
    }
    if (settings->detection && settings->recording && settings->server) {
        gate_.markLoaded(model_.linkOps.currentGeneration());
    }
    updateDependents();
}

records::SettingsPatch MonitoringSettings::patch() const {
    records::MonitoringPatchValues values;
    values.recordingEnabled = recEnabled_->value();
    values.preRollS = preRoll_->value();
    values.postRollS = postRoll_->value();
    values.clipPolicyEnabled = smartClips_->value();
    values.minNetDisplacementPx = minNet_->value();
    values.minPathNetDisplacementPx = minPathNet_->value();
    values.recordTransients = recordTransients_->value();
    values.recordNewStaticLights = recordNewStatic_->value();
    values.lateStartEnabled = lateStart_->value();
    values.continuousEnabled = continuousEnabled_->value();
    values.retentionHours = retentionHours_->value();
    values.continuousMaxMb = continuousBudget_->value();
    values.minTrackDurationS = minDur_->value();
    values.protectSlowLights = protectSlow_->value();
    values.lanMode = lanMode_->value();
    values.bindHost = bindHost_->value();
    values.port = port_->value();
    return records::monitoringPatch(values);
}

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
}

void MonitoringSettings::updateDependents() {
    minDurLabel_->setText(minDur_->shownValue());
    preRollLabel_->setText(preRoll_->shownValue());
    postRollLabel_->setText(postRoll_->shownValue());
    minNetLabel_->setText(minNet_->shownValue());
    minPathNetLabel_->setText(minPathNet_->shownValue());
    continuousEnabled_->control()->setEnabled(recEnabled_->value());
    const bool history = recEnabled_->value() && continuousEnabled_->value();
    retentionHours_->control()->setEnabled(history);
    continuousBudget_->control()->setEnabled(history);
    const bool smart = smartClips_->value();
    minNetRow_->setEnabled(smart);
    minPathNetRow_->setEnabled(smart);
    recordNewStatic_->control()->setEnabled(smart);
    recordTransients_->control()->setEnabled(smart);
    lateStart_->control()->setEnabled(smart);
    const auto tell = [](QLabel* line, QWidget* field, const std::optional<std::string>& problem) {
        const QString text = problem ? QString::fromStdString(*problem) : QString();
        line->setText(text);
        line->setVisible(problem.has_value());
        field->setAccessibleDescription(text);
    };
    tell(bindHostProblem_, bindHost_->control(), ServerFieldRules::bindHostProblem(bindHost_->value()));
    tell(portProblem_, port_->control(), ServerFieldRules::portProblem(port_->value()));
    updateSaveButton();
}

void MonitoringSettings::updateSaveButton() {
    saveButton_->setEnabled(model_.link.connection.peek().isConnected() && !model_.linkOps.isReadOnly() &&
                            gate_.loadedFor(model_.linkOps.currentGeneration()) && !fieldProblem());
}

void MonitoringSettings::refresh() {
    // A renewed connection or another processor: the form starts over and waits for that engine's
    // values.
    (void)model_.link.api.get();
    if (gate_.renew(model_.linkOps.currentGeneration())) {
        for (FieldBinding<double>* binding : std::initializer_list<FieldBinding<double>*>{
                 minDur_.get(), retentionHours_.get(), continuousBudget_.get(), preRoll_.get(),
                 postRoll_.get(), minNet_.get(), minPathNet_.get()}) {
            binding->reset();
        }
        for (CheckBinding* binding :
             {protectSlow_.get(), recEnabled_.get(), continuousEnabled_.get(), smartClips_.get(),
              recordNewStatic_.get(), recordTransients_.get(), lateStart_.get(), lanMode_.get()}) {
            binding->reset();
        }
        bindHost_->reset();
        port_->reset();
        seen_.reset();
        updateDependents();
    }
    const std::optional<records::EngineSettings>& settings = model_.settings.engineSettings.get();
    if (!seen_ || *seen_ != settings) {
        seen_ = settings;
        loadFields();
    }
    const bool loaded = gate_.loadedFor(model_.linkOps.currentGeneration());
    const bool unread = model_.linkOps.isReadOnly() && !loaded;
    for (QWidget* section : valueSections_) {
        section->setVisible(!unread);
    }
    unreadNote_->setVisible(unread);
    // Read here so that a change of the link redraws the form.
    (void)model_.link.connection.get();
    updateSaveButton();
}

} // namespace orvane::settings
