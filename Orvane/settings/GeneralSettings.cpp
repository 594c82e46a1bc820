/*
 * Builds the settings page that shows the link to the engine, offers to start a local one and
 * edits the app's own preferences. The constructor creates the rows once; afterwards refresh(),
 * run through the ObservationTracker, fills them and shows or hides them from the model. Clicks go
 * the other way: they edit the preferences through the model and then hand them to savePrefs,
 * except the tray switch, which the model stores itself. The project folder is held apart in
 * repoRoot_, so typed text can differ from the saved preference until a launch. The bundled
 * engine's data folder is looked up on a worker thread and comes back through another refresh.
 */
#include "settings/GeneralSettings.h"

#include "app-model/LaunchState.h"
#include "app-model/LinkState.h"
#include "app-model/ModelDialogs.h"
#include "app-model/NoticesState.h"
#include "app-model/PictureState.h"
#include "app-model/SettingsState.h"
#include "connection/APIClient.h"
#include "connection/PreviewStream.h"
#include "local-engine/AppIdentity.h"
#include "local-engine/EngineLauncher.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "settings/BuildStampRows.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsTexts.h"
#include "shell/LaunchPhaseLine.h"
#include "widgets/ExpanderReading.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace orvane::settings {

using app::ClientPrefs;
using local_engine::AppIdentity;
using local_engine::EngineLauncher;
using presentation::Theme;
using widgets::Typography;

namespace {

// The line starts empty; refreshEngineSection() gives it the launch's block reason and hides it
// when there is none. It can be selected with the mouse so that the operator can copy the reason.
QLabel* blockReasonLine(QVBoxLayout* into, const char* name) {
    QLabel* line = caption(QString(), Theme::orange(), into, name);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return line;
}

// "Detalhes técnicos": closed when built; its texts rendered with inline Markdown.
void technicalDetails(const QStringList& texts, QVBoxLayout* into, const char* name) {
    auto* toggle = new QToolButton();
    toggle->setObjectName(QString::fromLatin1(name));
    toggle->setText(QStringLiteral("Detalhes técnicos"));
    toggle->setFont(Typography::caption());
    toggle->setCheckable(true);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    widgets::readAsExpander(toggle);
    into->addWidget(toggle);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 4, 0, 0);
    column->setSpacing(6);
    for (const QString& text : texts) {
        QLabel* line = caption(text, column);
        // Markdown turns the backquoted commands in these texts into inline code; as plain text
        // the backquotes themselves would show.
        line->setTextFormat(Qt::MarkdownText);
    }
    into->addWidget(content);
    content->setVisible(false);
    // `content` is the connection's context object, so the handler is disconnected when that
    // widget is destroyed and cannot reach it afterwards.
    QObject::connect(toggle, &QToolButton::toggled, content, [toggle, content](bool open) {
        content->setVisible(open);
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
}

QCheckBox* prefToggle(const QString& title, QVBoxLayout* into, const char* name) {
    auto* box = new QCheckBox(title);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(Typography::body());
    into->addWidget(box);
    return box;
}

// Covers the stretch from the start of a launch until the wait for its health answer ends. The
// launch button is disabled during both phases, so a second click cannot start another launch.
bool launchUnderWay(const app::LaunchPhase& phase) {
    return phase.kind() == app::LaunchPhase::Kind::starting ||
           phase.kind() == app::LaunchPhase::Kind::waitingHealth;
}

} // namespace

GeneralSettings::GeneralSettings(Parts model, SavePrefs savePrefs, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , savePrefs_(std::move(savePrefs)) {
    FormPage* page = FormPage::filling(this);

    // 1. The processor in use.
    QVBoxLayout* link = page->section(QStringLiteral("Conexão com o motor"), "connectionSection").column;
    processorName_ = labeledValue(QStringLiteral("Processador em uso"), link, "processorInUse");
    processorAddress_ = labeledValue(QStringLiteral("Endereço"), link, "processorAddress");
    caption(
        QStringLiteral("O endereço e o token pertencem ao perfil do processador. Cadastre, teste e troque de "
                       "processador na aba “Processadores”."),
        link);
    auto* reconnect = new QPushButton(QStringLiteral("Tentar reconectar"));
    reconnect->setObjectName("reconnectButton");
    connect(reconnect, &QPushButton::clicked, this, [this] { model_.linkOps.reconnect(); });
    link->addWidget(reconnect, 0, Qt::AlignLeft);

    // 2. Where the engine runs.
    const FormPage::Section engineSection = page->section(QStringLiteral("Motor local"), "engineSection");
    QVBoxLayout* engine = engineSection.column;
    // The title is kept because refreshEngineSection() rewrites it when the selected processor
    // changes between local and remote.
    engineSection_ = engineSection.title;
    engine->addWidget(new EngineBuildStampRow(model_.link));
    // Built without a label, since the wording depends on whether the engine is local;
    // refreshEngineSection() sets it.
    dataFolder_ = labeledValue(QString(), engine, "dataFolder");

    // The section holds three alternative blocks, and refreshEngineSection() shows exactly one:
    // this one for a local processor in the public edition, projectRoad_ for a local processor
    // otherwise, and remoteNotes_ for a processor that is not local. A new block must keep those
    // conditions exclusive.
    inAppRoad_ = new QWidget();
    inAppRoad_->setObjectName("inAppRoad");
    engine->addWidget(inAppRoad_);
    auto* inApp = widgets::stack(inAppRoad_, 8);
    inAppBlockReason_ = blockReasonLine(inApp, "inAppBlockReason");
    bundledEngine_ = labeledValue(QStringLiteral("Motor embutido"), inApp, "bundledEngine");
    bundledDataDir_ = labeledValue(QStringLiteral("Pasta de dados"), inApp, "bundledDataDir");
    inAppLaunch_ = new QPushButton(QStringLiteral("Iniciar motor local"));
    inAppLaunch_->setObjectName("inAppLaunch");
    connect(inAppLaunch_, &QPushButton::clicked, this, [this] { model_.launchOps.launchLocalEngine(); });
    inApp->addWidget(inAppLaunch_, 0, Qt::AlignLeft);
    inApp->addWidget(new shell::LaunchPhaseLine({model_.launch, model_.launchOps}));
    caption(QStringLiteral("O motor já vem dentro do app e inicia sozinho ao abrir. Os dados ficam em ") +
                QString::fromStdString(EngineLauncher::appSupportBaseDir()) +
                QStringLiteral("/Orvane. Fechar esta janela não encerra o motor; para pausar a captura use "
                               "\"Pausar vigilância\" no menu Orvane."),
            inApp);
    technicalDetails(
        {QStringLiteral("O motor vem dentro do app e roda com o Python 3 do sistema, com o Pillow (pacote "
                        "python3-pil); os clipes são gravados pelo ffmpeg do sistema (pacote ffmpeg)."),
         QStringLiteral("A confirmação real vem do /health; o app continua verificando por até 120 s.")},
        inApp, "inAppDetails");

    projectRoad_ = new QWidget();
    projectRoad_->setObjectName("projectRoad");
    engine->addWidget(projectRoad_);
    auto* project = widgets::stack(projectRoad_, 8);
    projectBlockReason_ = blockReasonLine(project, "projectBlockReason");
    auto* fieldLabel = new QLabel(QStringLiteral("Pasta do projeto (contém scripts/run_engine.sh)"));
    fieldLabel->setTextFormat(Qt::PlainText);
    project->addWidget(fieldLabel);
    repoField_ = new QLineEdit();
    repoField_->setObjectName("repoRootField");
    repoField_->setPlaceholderText(QStringLiteral(
        "Vazio = nenhuma; “Usar pasta do app” preenche a pasta do app (dist/ dentro do projeto)"));
    fieldLabel->setBuddy(repoField_);
    project->addWidget(repoField_);
    // textEdited reports typing but not setText(), so the places that fill the field from code do
    // not come back through here. Each keystroke refreshes the tab, which resolves the folder
    // again and updates “Pasta em uso”; nothing is saved yet.
    connect(repoField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        repoRoot_ = text;
        tracker_->refreshNow();
    });
    auto* buttons = new QHBoxLayout();
    auto* choose = new QPushButton(QStringLiteral("Escolher pasta do projeto…"));
    choose->setObjectName("chooseRepo");
    connect(choose, &QPushButton::clicked, this, [this] { chooseRepo(); });
    auto* useApp = new QPushButton(QStringLiteral("Usar pasta do app"));
    useApp->setObjectName("useAppFolder");
    connect(useApp, &QPushButton::clicked, this, [this] {
        // The launcher runs only a folder the operator named, so the app's own project folder is
        // put in the field (and saved, as any typed folder, by "Iniciar motor local").
        repoRoot_ = QString::fromStdString(EngineLauncher::bundleProjectFolder().string());
        // setText() does not emit textEdited, which is why repoRoot_ is assigned by hand and the
        // refresh is asked for explicitly. Without them the field would show one folder while the
        // lines below described another.
        repoField_->setText(repoRoot_);
        tracker_->refreshNow();
    });
    projectLaunch_ = new QPushButton(QStringLiteral("Iniciar motor local"));
    projectLaunch_->setObjectName("projectLaunch");
    connect(projectLaunch_, &QPushButton::clicked, this, [this] { launchFromProject(); });
    buttons->addWidget(choose);
    buttons->addWidget(useApp);
    buttons->addWidget(projectLaunch_);
    buttons->addStretch(1);
    project->addLayout(buttons);
    repoInUse_ = labeledValue(QStringLiteral("Pasta em uso"), project, "repoInUse");
    repoNotFound_ = caption(QString(), Theme::orange(), project, "repoNotFound");
    project->addWidget(new shell::LaunchPhaseLine({model_.launch, model_.launchOps}));
    caption(QStringLiteral(
                "O motor é um programa separado, que roda neste computador e faz o monitoramento em segundo "
                "plano. Escolha a pasta do projeto (onde ficam o motor e os dados) e use \"Iniciar "
                "motor local\": o app mostra a fase de preparação e conexão acima. Fechar esta janela "
                "não encerra o motor; para pausar a captura use \"Pausar vigilância\" no menu Orvane."),
            project);
    technicalDetails(
        {QStringLiteral(
             "Este app não inclui o motor. Ele executa `bash scripts/run_engine.sh --background --wait "
             "45` na pasta do projeto; a primeira execução prepara o ambiente Python com "
             "`scripts/setup_engine.sh`."),
         QStringLiteral(
             "Códigos de saída do script: 0 = /health respondeu para esta pasta de dados; 3 = motor "
             "iniciado, ainda sem resposta (o app continua verificando por até 120 s); 1 = erro ou "
             "conflito de porta."),
         QStringLiteral("O motor é um processo independente do app. Detalhes de empacotamento e execução em "
                        "client/README.md.")},
        project, "projectDetails");

    remoteNotes_ = new QWidget();
    remoteNotes_->setObjectName("remoteNotes");
    engine->addWidget(remoteNotes_);
    auto* remote = widgets::stack(remoteNotes_, 8);
    remoteWhere_ = caption(QString(), remote, "remoteWhere");
    remoteSleep_ = caption(QString(), remote, "remoteSleep");

    // 3. The live picture's preferences.
    QVBoxLayout* ui = page->section(QStringLiteral("Interface"), "interfaceSection").column;
    // Each switch shows one preference and writes it when clicked.
    const auto prefSwitch = [&](const QString& title, const char* name, bool ClientPrefs::*field) {
        // The outer lambda runs only inside the constructor and may capture its locals by
        // reference. The click handler outlives it, so that one takes `field` by value.
        QCheckBox* box = prefToggle(title, ui, name);
        // clicked is emitted for the operator's action and not for setChecked(), so refresh() can
        // set the box without writing the preference back.
        connect(box, &QCheckBox::clicked, this, [this, field](bool on) { setPref(field, on); });
        prefSwitches_.push_back({box, field});
        return box;
    };
    // This box is also kept in menuBar_, because refreshTrayNote() needs its state to decide
    // whether the warning applies.
    menuBar_ = prefSwitch(QStringLiteral("Mostrar estado na bandeja do sistema"), "menuBarToggle",
                          &ClientPrefs::menuBarEnabled);
    // The box keeps the preference; while the desktop has no tray to put the icon in, the line
    // under it says so (a tray that starts later is noticed by the next look).
    trayMissing_ = caption(QStringLiteral("Nenhuma bandeja do sistema foi encontrada nesta sessão: o ícone "
                                          "aparece quando houver um painel com bandeja em execução."),
                           Theme::orange(), ui, "trayMissingNote");
    trayMissing_->hide();
    // The tray is polled, so the note can change without any change in the model. The timer
    // belongs to the tab and keeps running while the tab is hidden.
    auto* trayPoll = new QTimer(this);
    trayPoll->setInterval(trayPollMs);
    connect(trayPoll, &QTimer::timeout, this, &GeneralSettings::refreshTrayNote);
    trayPoll->start();
    prefSwitch(QStringLiteral("Trilhas na visualização"), "trailsToggle", &ClientPrefs::showTrails);
    prefSwitch(QStringLiteral("Contornos na visualização"), "contoursToggle", &ClientPrefs::showContours);
    prefSwitch(QStringLiteral("Candidatos brutos (diagnóstico)"), "rawCandidatesToggle",
               &ClientPrefs::showRawCandidates);
    caption(
        QStringLiteral("Camada avançada, desligada por padrão: mostra candidatos ainda não confirmados pelo "
                       "motor. Um candidato não é uma medição. Marcas tracejadas com \"(previsto)\" são "
                       "posições mantidas pelo rastreador, sem medição no quadro atual."),
        ui);
    fps_ = new QComboBox();
    fps_->setObjectName("previewFPS");
    // The rate is stored as item data as well as text, so reading a choice and finding the saved
    // rate do not depend on the order or wording of the entries.
    for (int rate : {5, 10, 15, 25}) {
        fps_->addItem(QString::number(rate), rate);
    }
    controlRow(QStringLiteral("Quadros/s da visualização"), fps_, ui);
    // activated fires on the operator's choice even when the entry was already selected, which is
    // why the handler compares rates first. It does not fire for the setCurrentIndex() in
    // refresh().
    connect(fps_, &QComboBox::activated, this, [this](int index) {
        const std::int64_t rate = fps_->itemData(index).toInt();
        // Picking the rate already in use changes nothing: the preview is not reconnected.
        if (rate == model_.settings.prefs.peek().previewFPS) {
            return;
        }
        model_.settingsOps.editPrefs([rate](ClientPrefs& prefs) { prefs.previewFPS = rate; });
        this->savePrefs();
        // A running preview is stopped and started again after the preference has changed. A
        // paused one is left alone, so choosing a rate does not resume it.
        if (!model_.picture.previewPaused.peek()) {
            model_.pictureOps.previewStream().stop();
            model_.pictureOps.previewStream().start();
        }
    });
    caption(
        QStringLiteral("A visualização é apenas uma cópia reduzida: a detecção usa os quadros originais no "
                       "motor."),
        ui);

    // 4. The state of the link.
    QVBoxLayout* state = page->section(QStringLiteral("Estado"), "stateSection").column;
    link_ = labeledValue(QStringLiteral("Motor"), state, "linkState");
    baseURL_ = labeledValue(QStringLiteral("Base URL"), state, "baseURL");
    uptime_ = labeledValue(QStringLiteral("Tempo ativo"), state, "uptime");
    state->addWidget(new ServerEffectiveRows(model_.link, model_.settings));
    page->finish();

    // The folder has to be in place before the first refresh, because refreshEngineSection()
    // resolves repoRoot_ and not the saved preference.
    repoRoot_ = QString::fromStdString(model_.settings.prefs.peek().repoRoot);
    repoField_->setText(repoRoot_);
    // Created last: refresh() uses the rows built above without null checks, and refreshNow()
    // needs them to exist. Rows that refresh() reads must be added before this point.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void GeneralSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the tab is shown it starts from the saved project folder.
    repoRoot_ = QString::fromStdString(model_.settings.prefs.peek().repoRoot);
    repoField_->setText(repoRoot_);
    // This refresh also gives lookUpBundledDataDir() its chance to run, since it does nothing
    // while the tab is hidden.
    tracker_->refreshNow();
}

// Hands over the preferences as they stand, so it must follow editPrefs(). With an empty
// savePrefs_ the change remains in the model and is not passed on for storing.
void GeneralSettings::savePrefs() {
    if (savePrefs_) {
        savePrefs_(model_.settings.prefs.peek());
    }
}

void GeneralSettings::setPref(bool ClientPrefs::*field, bool on) {
    // Returning early keeps this preference on a single path; going on would edit and save it a
    // second time.
    if (field == &ClientPrefs::menuBarEnabled) {
        // The model shows or hides the menu-bar item with the preference and stores it.
        model_.noticesOps.setMenuBarEnabled(on);
        return;
    }
    model_.settingsOps.editPrefs([field, on](ClientPrefs& prefs) { prefs.*field = on; });
    savePrefs();
}

void GeneralSettings::chooseRepo() {
    // Without dialogs to ask with, the button does nothing. A cancelled choice below also leaves
    // the field and the preference as they were.
    if (!model_.linkOps.modelDialogs()) {
        return;
    }
    app::FolderRequest request;
    request.prompt = "Escolher";
    request.message = "Escolha a pasta do projeto Orvane (a que contém scripts/run_engine.sh).";
    const std::optional<std::string> chosen = model_.linkOps.modelDialogs()->chooseFolder(request);
    if (!chosen) {
        return;
    }
    repoRoot_ = QString::fromStdString(*chosen);
    repoField_->setText(repoRoot_);
    // Unlike typed text, a chosen folder is put into the preferences at once, without waiting for
    // a launch.
    model_.settingsOps.editPrefs([&](ClientPrefs& prefs) { prefs.repoRoot = *chosen; });
    savePrefs();
    tracker_->refreshNow();
}

// launchLocalEngine() takes no folder, so the text in the field is written to the preferences
// first. Launching before that would leave the call with the previously saved folder. An empty
// field is stored as empty too.
void GeneralSettings::launchFromProject() {
    const std::string typed = repoRoot_.toStdString();
    model_.settingsOps.editPrefs([&](ClientPrefs& prefs) { prefs.repoRoot = typed; });
    savePrefs();
    model_.launchOps.launchLocalEngine();
}

// Finds the data folder off the interface thread, once per combination of saved project folder and
// launch phase. Folder “/srv/orvane” in a phase numbered 1 gives the key “/srv/orvane”, a line
// break and “1”; a move to another phase changes the key and starts a new look-up. Both values are
// read before the visibility test, so a hidden tab's refresh reads them as well.
void GeneralSettings::lookUpBundledDataDir() {
    const std::string asked = model_.settings.prefs.get().repoRoot + '\n' +
                              std::to_string(static_cast<int>(model_.launch.launchPhase.get().kind()));
    // A hidden tab returns without recording the key, so the look-up is still due when the tab is
    // shown. The equal-key test also ends the cycle in which a finished look-up refreshes the tab
    // and the refresh calls this method again.
    if (!isVisible() || dataDirAsked_ == asked) {
        return;
    }
    dataDirAsked_ = asked;
    // The coroutine receives its data as parameters, which are copied into its frame. Captures
    // would live in the temporary lambda, which is gone once this statement ends, while the
    // coroutine may still be waiting.
    platform::detach([](QPointer<GeneralSettings> self, std::string asked) -> QCoro::Task<void> {
        // The tab may be gone, or a newer look-up under way.
        const platform::Guard newest(self, [self, &asked] { return self->dataDirAsked_ == asked; });
        // publicDataDir() runs on a pool thread, so a slow answer does not hold up the window. The
        // task captures nothing and therefore cannot touch the widget from that thread.
        QFuture<std::string> finding = QtConcurrent::run([] { return EngineLauncher::publicDataDir(); });
        const platform::Guarded<std::string> found =
            co_await platform::awaitGuarded(std::move(finding), newest);
        // With no result the coroutine ends before using `self`, so the tab's stored folder and
        // its display stay unchanged.
        if (!found) {
            co_return;
        }
        self->bundledDataDirFound_ = QString::fromStdString(*found);
        self->tracker_->refreshNow();
    }(QPointer<GeneralSettings>(this), asked));
}

// A given probe replaces the question to QSystemTrayIcon; an empty function brings that question
// back. The note is updated at once instead of at the timer's next tick.
void GeneralSettings::setTrayProbe(std::function<bool()> probe) {
    trayProbe_ = std::move(probe);
    refreshTrayNote();
}

void GeneralSettings::refreshTrayNote() {
    const bool present = trayProbe_ ? trayProbe_() : QSystemTrayIcon::isSystemTrayAvailable();
    // The note needs both conditions: no tray present and the box checked. With the box off, a
    // missing tray makes no difference to the operator. Since the box is read here, refresh() must
    // set the switches before calling this.
    trayMissing_->setVisible(!present && menuBar_->isChecked());
}

void GeneralSettings::refresh() {
    const connection::ProcessorProfile profile = model_.linkOps.selectedProfile();
    processorName_->setValue(QString::fromStdString(profile.name));
    processorAddress_->setValue(QString::fromStdString(profile.origin));
    refreshEngineSection();

    const ClientPrefs& prefs = model_.settings.prefs.get();
    for (const PrefSwitch& pref : prefSwitches_) {
        // setChecked() does not emit clicked, so setPref() is not called and no blocker is needed
        // here.
        pref.box->setChecked(prefs.*pref.field);
    }
    refreshTrayNote();
    {
        QSignalBlocker block(fps_);
        // A saved rate outside the list, such as 12, makes findData() return -1: the combo box
        // then shows no selection and the preference keeps its 12.
        fps_->setCurrentIndex(fps_->findData(static_cast<int>(prefs.previewFPS)));
    }

    const bool answering = !model_.link.engineNotAnswering.get();
    link_->setValue(linkText(model_.link.connection.get(), model_.link.health.get(), answering));
    const std::shared_ptr<connection::APIClient>& client = model_.link.api.get();
    // While there is no client the address is shown empty instead of dereferencing a null pointer.
    baseURL_->setValue(client ? client->baseURL().toString() : QString());
    const std::optional<records::EngineState>& engineState = model_.link.state.get();
    // The row is hidden only when there is no engine state. A state without an uptime keeps it
    // visible, with uptimeText() given an empty value to put into words.
    uptime_->setVisible(engineState.has_value());
    uptime_->setValue(uptimeText(engineState ? engineState->uptimeS : std::nullopt, answering));
}

void GeneralSettings::refreshEngineSection() {
    const connection::ProcessorProfile profile = model_.linkOps.selectedProfile();
    const bool local = profile.isTrustedLocal();
    engineSection_->setText(local ? QStringLiteral("Motor local") : QStringLiteral("Motor do servidor"));

    const std::optional<records::Health>& health = model_.link.health.get();
    const std::optional<std::string> dataDir = health ? health->dataDir : std::nullopt;
    dataFolder_->setLabel(local ? QStringLiteral("Pasta de dados do motor")
                                : QStringLiteral("Pasta de dados no servidor"));
    dataFolder_->setValue(dataDir ? QString::fromStdString(*dataDir) : QStringLiteral("Não informada"));
    // A local engine that reports no folder has the row hidden, while a remote one shows “Não
    // informada”. A reported folder is shown in both cases.
    dataFolder_->setVisible(dataDir.has_value() || !local);

    const bool inApp = local && AppIdentity::isPublicEdition();
    inAppRoad_->setVisible(inApp);
    projectRoad_->setVisible(local && !inApp);
    remoteNotes_->setVisible(!local);
    const RemoteNotes notes = remoteNotes(engineOnThisComputer(profile));
    remoteWhere_->setText(notes.where);
    remoteSleep_->setText(notes.sleep);
    // The rest concerns launching on this computer. For a remote processor both launch blocks are
    // already hidden, so their old contents can wait until a local one is selected.
    if (!local) {
        return;
    }

    const std::optional<std::string> blockReason = model_.launchOps.launchBlockReason();
    const app::LaunchPhase& phase = model_.launch.launchPhase.get();
    const bool underWay = launchUnderWay(phase);
    const bool enabled = !underWay && model_.launchOps.canLaunchLocalEngine();
    QString help;
    // The tooltip follows an order: a block reason comes first, then a launch in progress, then
    // the general help. If a launch is under way and there is also a block reason, the reason is
    // what the operator reads.
    if (blockReason) {
        help = QString::fromStdString(*blockReason);
    } else if (underWay) {
        help = QStringLiteral("Já em andamento; aguardando a resposta do motor.");
    } else {
        help = shell::launchButtonHelp(inApp);
    }
    // Only the visible block's line and button are updated. The other block may keep older values,
    // and they are rewritten in the same refresh that shows it.
    QLabel* reasonLine = inApp ? inAppBlockReason_ : projectBlockReason_;
    reasonLine->setVisible(blockReason.has_value());
    reasonLine->setText(blockReason ? QString::fromStdString(*blockReason) : QString());
    QPushButton* launch = inApp ? inAppLaunch_ : projectLaunch_;
    launch->setEnabled(enabled);
    launch->setToolTip(help);

    if (inApp) {
        bundledEngine_->setValue(EngineLauncher::hasBundledBackend() ? QStringLiteral("Incluído no app")
                                                                     : QStringLiteral("Não encontrado"));
        // Called on each refresh that shows this block; the key comparison inside keeps repeated
        // calls from starting further look-ups.
        lookUpBundledDataDir();
        // “Verificando…” appears only until the first result arrives. During later look-ups the
        // last folder found stays on display.
        bundledDataDir_->setValue(bundledDataDirFound_.value_or(QStringLiteral("Verificando…")));
        return;
    }
    // The text in the field is resolved here, not the saved preference, so the operator sees
    // whether a folder is found before launching from it.
    const std::optional<std::string> resolved = EngineLauncher::resolveRepoRoot(repoRoot_.toStdString());
    repoInUse_->setValue(resolved ? QString::fromStdString(*resolved) : QStringLiteral("não encontrada"));
    repoNotFound_->setVisible(!resolved);
    repoNotFound_->setText(resolved ? QString() : repoNotFoundText(repoRoot_.toStdString()));
}

} // namespace orvane::settings
