// The connection step of the camera wizard: the name, the form of the chosen kind (a camera of the
// processor, a network camera, a video link or a video file), the resume choice, why the data
// cannot be tested yet and the result of the last test.

#include "app-model/LinkState.h"
#include "app-model/StationState.h"
#include "camera-wizard/CameraWizardSheet.h"
#include "camera-wizard/WizardWidgets.h"
#include "platform/Async.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "widgets/AccessibleText.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/Chip.h"
#include "widgets/EmptyHint.h"
#include "widgets/PanelModifier.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane::camera_wizard {

using presentation::Labels;
using presentation::Theme;
using widgets::Symbols;
using widgets::Typography;
using namespace widgets::symbol_literals;
using Step = WizardFlow::Step;

namespace {

QFont mediumCallout() {
    QFont font = Typography::callout();
    font.setWeight(QFont::Medium);
    return font;
}

QLineEdit* lineField(const QString& placeholder, QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    return field;
}

// A row of a symbol and a wrapping text, aligned at the top.
QWidget* symbolRow(const widgets::SymbolName& symbol, const QColor& color, QLabel*& text, QWidget* parent,
                   const char* name) {
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(textLabel(Symbols::glyph(symbol), Symbols::font(11), color, row, nullptr, false), 0,
                    Qt::AlignTop);
    text = textLabel(QString(), Typography::caption(), color, row);
    line->addWidget(text, 1);
    return row;
}

std::string deviceName(const records::CameraDevice& device) {
    return device.name && !device.name->empty() ? *device.name : device.id;
}

bool usable(const records::CameraList& list) {
    return list.supported == true && list.code == "ok";
}

bool discoveryOffered(const std::optional<records::ProcessorIdentity>& identity) {
    return !(identity && identity->capabilities && identity->capabilities->discovery == false);
}

std::string candidateTitle(const records::DiscoveryCandidate& candidate) {
    if (candidate.name && !candidate.name->empty()) {
        return *candidate.name;
    }
    return candidate.host.value_or(candidate.id);
}

} // namespace

QWidget* CameraWizardSheet::buildConnectionStep() {
    auto* step = new QWidget(this);
    step->setObjectName("connectionStep");
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* nameBox = new QWidget(step);
    auto* nameColumn = new QVBoxLayout(nameBox);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(4);
    QLabel* nameLabel = fieldLabel(QStringLiteral("Nome da câmera"), nameBox);
    nameColumn->addWidget(nameLabel);
    nameField_ = lineField(QStringLiteral("Ex.: Céu do quintal"), nameBox, "nameField");
    nameLabel->setBuddy(nameField_); // the field is read by its title
    connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        flow_->editDraft([&](CameraWizardDraft& d) { d.name = text.toStdString(); }, false);
    });
    nameColumn->addWidget(nameField_);
    column->addWidget(nameBox);

    usbSection_ = buildUsbSection();
    addressSection_ = buildAddressSection();
    fileSection_ = buildFileSection();
    for (QWidget* section : {usbSection_, addressSection_, fileSection_}) {
        section->setParent(step);
        column->addWidget(section);
    }

    resumeBox_ = new QWidget(step);
    auto* resumeColumn = new QVBoxLayout(resumeBox_);
    resumeColumn->setContentsMargins(0, 0, 0, 0);
    resumeColumn->setSpacing(4);
    resume_ = new QCheckBox(QStringLiteral("Reabrir esta fonte quando o motor reiniciar"), resumeBox_);
    resume_->setObjectName("resumeToggle");
    connect(resume_, &QCheckBox::toggled, this, [this](bool on) {
        flow_->editDraft([&](CameraWizardDraft& d) { d.resumeOnStart = on; }, false);
    });
    resumeColumn->addWidget(resume_);
    resumeColumn->addWidget(
        textLabel(QStringLiteral("Desligado por padrão. Sem esta marcação, um motor reiniciado não "
                                 "abre esta câmera sozinho; com ela, apenas esta fonte é reaberta."),
                  Typography::caption(), Theme::textTertiary(), resumeBox_));
    column->addWidget(resumeBox_);

    problemRow_ = symbolRow("exclamationmark.circle"_sym, Theme::orange(), problemText_, step, "problemRow");
    problemText_->setObjectName("problemText");
    column->addWidget(problemRow_);

    auto* outcome = new QWidget(step);
    auto* outcomeColumn = new QVBoxLayout(outcome);
    outcomeColumn->setContentsMargins(0, 0, 0, 0);
    outcomeColumn->setSpacing(6);
    auto* outcomeHead = new QHBoxLayout();
    outcomeHead->setSpacing(8);
    outcomeDot_ = new widgets::StatusDot(Theme::orange(), 8, outcome);
    outcomeTitle_ = textLabel(QString(), mediumCallout(), Theme::orange(), outcome, "outcomeTitle");
    outcomeHead->addWidget(outcomeDot_, 0, Qt::AlignVCenter);
    outcomeHead->addWidget(outcomeTitle_, 1);
    outcomeColumn->addLayout(outcomeHead);
    outcomeText_ =
        textLabel(QString(), Typography::caption(), Theme::textSecondary(), outcome, "outcomeText");
    outcomeColumn->addWidget(outcomeText_);
    outcomeDetail_ =
        textLabel(QString(), Typography::monospacedFont(9), Theme::textTertiary(), outcome, "outcomeDetail");
    outcomeDetail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outcomeColumn->addWidget(outcomeDetail_);
    outcomeBox_ = widgets::panel(outcome, 10, false);
    outcomeBox_->setObjectName("outcomeRow");
    outcomeBox_->setParent(step);
    column->addWidget(outcomeBox_);
    return step;
}

QWidget* CameraWizardSheet::buildUsbSection() {
    auto* section = new QWidget(this);
    section->setObjectName("usbSection");
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* head = new QHBoxLayout();
    head->addWidget(textLabel(QStringLiteral("Câmeras do processador"), Typography::headline(),
                              Theme::textPrimary(), section, nullptr, false));
    head->addStretch(1);
    camerasSpinner_ = new widgets::ActivitySpinner(section);
    head->addWidget(camerasSpinner_, 0, Qt::AlignVCenter);
    refreshCameras_ = new QPushButton(QStringLiteral("Atualizar lista"), section);
    refreshCameras_->setObjectName("refreshCameras");
    refreshCameras_->setAutoDefault(false);
    refreshCameras_->setToolTip(QStringLiteral(
        "Lista os dispositivos de vídeo da máquina que executa o motor. Nenhuma câmera é ligada."));
    connect(refreshCameras_, &QPushButton::clicked, this,
            [this] { platform::detach(model_.stationOps.loadCameras()); });
    head->addWidget(refreshCameras_);
    column->addLayout(head);

    locationLine_ =
        textLabel(QString(), Typography::callout(), Theme::textSecondary(), section, "locationLine");
    column->addWidget(locationLine_);

    auto* permission = new QWidget(section);
    auto* permissionColumn = new QVBoxLayout(permission);
    permissionColumn->setContentsMargins(0, 0, 0, 0);
    permissionColumn->setSpacing(6);
    auto* permissionHead = new QHBoxLayout();
    permissionHead->setSpacing(8);
    permissionDot_ = new widgets::StatusDot(Theme::orange(), 8, permission);
    permissionTitle_ =
        textLabel(QString(), mediumCallout(), Theme::textPrimary(), permission, "permissionTitle");
    permissionAction_ = new QPushButton(permission);
    permissionAction_->setObjectName("permissionAction");
    permissionAction_->setAutoDefault(false);
    connect(permissionAction_, &QPushButton::clicked, this, [this] {
        const app::CameraAccessDecision decision = app::CameraAccessPolicy::decide(
            model_.station.cameraPermission.peek(), model_.linkOps.engineIsLocal());
        // Not looked at yet, refused or none there: the devices are looked at again.
        if (decision.actionTitle) {
            QPointer<CameraWizardSheet> self(this);
            std::shared_ptr<app::CameraAccess> access = model_.stationOps.cameraAccessor();
            platform::detach([](QPointer<CameraWizardSheet> sheet,
                                std::shared_ptr<app::CameraAccess> access) -> QCoro::Task<void> {
                const platform::Guard open(sheet);
                const platform::Guarded<app::CameraPermission> answer =
                    co_await platform::awaitGuarded(access->request(), open);
                if (answer) {
                    sheet->model_.stationOps.noteCameraPermission(*answer);
                }
            }(self, access));
        }
    });
    permissionHead->addWidget(permissionDot_, 0, Qt::AlignVCenter);
    permissionHead->addWidget(permissionTitle_, 1);
    permissionHead->addWidget(permissionAction_);
    permissionColumn->addLayout(permissionHead);
    permissionText_ =
        textLabel(QString(), Typography::caption(), Theme::textSecondary(), permission, "permissionText");
    permissionColumn->addWidget(permissionText_);
    permissionBox_ = widgets::panel(permission, 10, false);
    permissionBox_->setObjectName("permissionPanel");
    permissionBox_->setParent(section);
    column->addWidget(permissionBox_);

    deviceArea_ = new QWidget(section);
    deviceArea_->setObjectName("deviceList");
    deviceRows_ = new QVBoxLayout(deviceArea_);
    deviceRows_->setContentsMargins(0, 0, 0, 0);
    deviceRows_->setSpacing(4);
    column->addWidget(deviceArea_);

    auto* formats = new QHBoxLayout();
    formats->setSpacing(10);
    auto* formatColumn = new QVBoxLayout();
    formatColumn->setSpacing(2);
    QLabel* formatLabel = fieldLabel(QStringLiteral("Formato"), section);
    formatColumn->addWidget(formatLabel);
    format_ = new QComboBox(section);
    formatLabel->setBuddy(format_);
    format_->setObjectName("cameraFormat");
    format_->setFixedWidth(200);
    format_->addItem(QStringLiteral("Padrão do dispositivo"), QStringLiteral("device"));
    format_->addItem(QStringLiteral("1280×720"), QStringLiteral("1280x720"));
    format_->addItem(QStringLiteral("1920×1080"), QStringLiteral("1920x1080"));
    connect(format_, &QComboBox::activated, this, [this](int index) {
        const std::string tag = format_->itemData(index).toString().toStdString();
        flow_->editDraft([&](CameraWizardDraft& d) { d.format = tag; }, true);
    });
    formatColumn->addWidget(format_);
    formats->addLayout(formatColumn);
    auto* fpsColumn = new QVBoxLayout();
    fpsColumn->setSpacing(2);
    QLabel* fpsLabel = fieldLabel(QStringLiteral("Quadros por segundo (opcional)"), section);
    fpsColumn->addWidget(fpsLabel);
    fps_ = lineField(QStringLiteral("padrão"), section, "cameraFps");
    fpsLabel->setBuddy(fps_);
    fps_->setFixedWidth(100);
    connect(fps_, &QLineEdit::textEdited, this, [this](const QString& text) {
        flow_->editDraft([&](CameraWizardDraft& d) { d.fps = text.toStdString(); }, true);
    });
    fpsColumn->addWidget(fps_);
    formats->addLayout(fpsColumn);
    formats->addStretch(1);
    column->addLayout(formats);

    column->addWidget(
        textLabel(QStringLiteral("Listar não liga câmera nenhuma e não prova que ela entrega imagem. Só "
                                 "“Testar conexão” abre o dispositivo, no computador do processador."),
                  Typography::caption(), Theme::textTertiary(), section));
    return section;
}

QWidget* CameraWizardSheet::buildAddressSection() {
    auto* section = new QWidget(this);
    section->setObjectName("addressSection");
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* group = new QWidget(section);
    auto* groupColumn = new QVBoxLayout(group);
    groupColumn->setContentsMargins(0, 0, 0, 0);
    groupColumn->setSpacing(4);
    addressLabel_ = fieldLabel(QString(), group);
    groupColumn->addWidget(addressLabel_);
    currentAddress_ =
        textLabel(QString(), Typography::caption(), Theme::textSecondary(), group, "currentAddress");
    groupColumn->addWidget(currentAddress_);
    addressField_ = lineField(QString(), group, "addressField");
    addressLabel_->setBuddy(addressField_); // the field is read by its title
    connect(addressField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        flow_->editDraft([&](CameraWizardDraft& d) { d.url = text.toStdString(); }, true);
    });
    groupColumn->addWidget(addressField_);
    passwordGroup_ = new QWidget(group);
    auto* passwordColumn = new QVBoxLayout(passwordGroup_);
    passwordColumn->setContentsMargins(0, 4, 0, 0);
    passwordColumn->setSpacing(4);
    QLabel* passwordLabel = fieldLabel(QStringLiteral("Senha"), passwordGroup_);
    passwordColumn->addWidget(passwordLabel);
    passwordField_ = lineField(QStringLiteral("Senha do endereço acima"), passwordGroup_, "passwordField");
    passwordLabel->setBuddy(passwordField_);
    passwordField_->setEchoMode(QLineEdit::Password);
    widgets::setAccessibleDescription(passwordField_,
                                      QStringLiteral("Digite a senha como ela é, sem codificar."));
    connect(passwordField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        flow_->editDraft([&](CameraWizardDraft& d) { d.password = text.toStdString(); }, true);
    });
    passwordColumn->addWidget(passwordField_);
    passwordColumn->addWidget(
        textLabel(QStringLiteral("O motor nunca mostra a senha atual. Deixe vazia apenas se o "
                                 "endereço não mudou; mudou, digite para testar e salvar. Digite a senha "
                                 "como ela é, sem codificar: @ : / ? # e espaço vão assim mesmo."),
                  Typography::caption(), Theme::textTertiary(), passwordGroup_));
    groupColumn->addWidget(passwordGroup_);
    column->addWidget(group);

    discoveryBox_ = buildDiscoveryPanel();
    discoveryBox_->setParent(section);
    column->addWidget(discoveryBox_);
    networkOnly_.push_back(discoveryBox_);
    for (const QString& text :
         {QStringLiteral(
              "O usuário e a senha vão dentro do endereço, entre // e @. Muitas câmeras de rede servem "
              "/stream1 (imagem principal) e /stream2 (reduzida), e pedem a conta criada no aplicativo da "
              "própria câmera — o login da nuvem do fabricante não vale aqui."),
          QStringLiteral(
              "O endereço e as credenciais são guardados no catálogo desse motor; na interface a senha "
              "aparece mascarada.")}) {
        QLabel* caption = textLabel(text, Typography::caption(), Theme::textTertiary(), section);
        column->addWidget(caption);
        networkOnly_.push_back(caption);
    }
    onlineCaption_ =
        textLabel(QStringLiteral("Um fluxo direto de vídeo (HLS .m3u8, MJPEG, MPEG-TS). A página de um site "
                                 "de vídeo — YouTube, SVT e semelhantes — não é um fluxo, e não há extração "
                                 "de página aqui. O teste precisa decodificar imagem: HTTP 200 não basta."),
                  Typography::caption(), Theme::textTertiary(), section);
    column->addWidget(onlineCaption_);
    return section;
}

QWidget* CameraWizardSheet::buildDiscoveryPanel() {
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout();
    discover_ = new QPushButton(panel);
    discover_->setObjectName("discoverCameras");
    discover_->setAutoDefault(false);
    connect(discover_, &QPushButton::clicked, this, [this] { model_.stationOps.discoverCameras(); });
    head->addWidget(discover_);
    head->addStretch(1);
    discoverSpinner_ = new widgets::ActivitySpinner(panel);
    head->addWidget(discoverSpinner_, 0, Qt::AlignVCenter);
    column->addLayout(head);
    discoverExplanation_ = textLabel(QString(), Typography::caption(), Theme::textTertiary(), panel);
    column->addWidget(discoverExplanation_);
    discoveryMessage_ =
        textLabel(QString(), Typography::caption(), Theme::textSecondary(), panel, "discoveryMessage");
    column->addWidget(discoveryMessage_);
    auto* rows = new QWidget(panel);
    candidateRows_ = new QVBoxLayout(rows);
    candidateRows_->setContentsMargins(0, 0, 0, 0);
    candidateRows_->setSpacing(6);
    column->addWidget(rows);
    auto* box = widgets::panel(panel, 10, false);
    box->setObjectName("discoveryPanel");
    return box;
}

QWidget* CameraWizardSheet::buildFileSection() {
    auto* section = new QWidget(this);
    section->setObjectName("fileSection");
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    localFile_ = new QWidget(section);
    auto* localColumn = new QVBoxLayout(localFile_);
    localColumn->setContentsMargins(0, 0, 0, 0);
    localColumn->setSpacing(4);
    auto* pick = new QHBoxLayout();
    chooseFile_ = new QPushButton(QStringLiteral("Escolher arquivo…"), localFile_);
    chooseFile_->setObjectName("chooseFile");
    chooseFile_->setAutoDefault(false);
    connect(chooseFile_, &QPushButton::clicked, this, [this] { chooseFile(); });
    pick->addWidget(chooseFile_);
    chosenPath_ = textLabel(QString(), Typography::monospacedFont(10), Theme::textSecondary(), localFile_,
                            "chosenPath", false);
    chosenPath_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pick->addWidget(chosenPath_, 1);
    localColumn->addLayout(pick);
    localColumn->addWidget(
        textLabel(QStringLiteral("O motor roda neste computador, então o arquivo escolhido aqui é o "
                                 "mesmo que ele abre."),
                  Typography::caption(), Theme::textTertiary(), localFile_));
    column->addWidget(localFile_);

    remoteFile_ = new QWidget(section);
    auto* remoteColumn = new QVBoxLayout(remoteFile_);
    remoteColumn->setContentsMargins(0, 0, 0, 0);
    remoteColumn->setSpacing(4);
    QLabel* pathLabel = fieldLabel(QStringLiteral("Caminho do arquivo no processador"), remoteFile_);
    remoteColumn->addWidget(pathLabel);
    pathField_ = lineField(QStringLiteral("Ex.: /Users/estacao/videos/ceu.mp4"), remoteFile_, "pathField");
    pathLabel->setBuddy(pathField_);
    connect(pathField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        flow_->editDraft([&](CameraWizardDraft& d) { d.path = text.toStdString(); }, true);
    });
    remoteColumn->addWidget(pathField_);
    remoteNote_ = textLabel(QString(), Typography::caption(), Theme::orange(), remoteFile_, "remoteNote");
    remoteColumn->addWidget(remoteNote_);
    column->addWidget(remoteFile_);

    auto* start = new QWidget(section);
    auto* startColumn = new QVBoxLayout(start);
    startColumn->setContentsMargins(0, 0, 0, 0);
    startColumn->setSpacing(4);
    QLabel* startLabel = fieldLabel(QStringLiteral("Início da captura (UTC, ISO-8601, opcional)"), start);
    startColumn->addWidget(startLabel);
    captureStart_ = lineField(QStringLiteral("Ex.: 2026-09-08T22:10:00Z"), start, "captureStart");
    startLabel->setBuddy(captureStart_); // the field is read by its title
    connect(captureStart_, &QLineEdit::textEdited, this, [this](const QString& text) {
        flow_->editDraft([&](CameraWizardDraft& d) { d.captureStartUTC = text.toStdString(); }, false);
    });
    startColumn->addWidget(captureStart_);
    column->addWidget(start);
    return section;
}

void CameraWizardSheet::chooseFile() {
    const std::optional<QString> chosen = chooseVideoFile ? chooseVideoFile(this) : std::nullopt;
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    const std::string path = chosen->toStdString();
    const std::string base = QFileInfo(*chosen).completeBaseName().toStdString();
    flow_->editDraft(
        [&](CameraWizardDraft& d) {
            d.path = path;
            if (d.name.empty()) {
                d.name = base;
            }
        },
        true);
}

void CameraWizardSheet::refreshConnection() {
    const CameraWizardDraft& draft = flow_->draft();
    setField(nameField_, draft.name);
    usbSection_->setVisible(draft.kind == WizardSourceKind::usb);
    const bool address = draft.kind == WizardSourceKind::network || draft.kind == WizardSourceKind::online;
    addressSection_->setVisible(address);
    fileSection_->setVisible(draft.kind == WizardSourceKind::file);
    resumeBox_->setVisible(draft.kind && draft.kind != WizardSourceKind::file);
    if (resume_->isChecked() != draft.resumeOnStart) {
        const QSignalBlocker quiet(resume_);
        resume_->setChecked(draft.resumeOnStart);
    }
    if (draft.kind == WizardSourceKind::usb) {
        refreshUsb();
    } else if (address) {
        refreshAddress();
    } else if (draft.kind == WizardSourceKind::file) {
        refreshFile();
    }
    const std::optional<std::string> problem = flow_->connectionProblem();
    problemRow_->setVisible(problem.has_value());
    setLabel(problemText_, problem.value_or(std::string()));
    refreshOutcome();
}

void CameraWizardSheet::refreshUsb() {
    // The format and the frame rate show the draft, whatever wrote it last (a change of origin or a
    // reconnection starts a fresh draft).
    const CameraWizardDraft& draft = flow_->draft();
    const int formatIndex = format_->findData(QString::fromStdString(draft.format));
    if (format_->currentIndex() != formatIndex) {
        const QSignalBlocker quiet(format_);
        format_->setCurrentIndex(formatIndex);
    }
    setField(fps_, draft.fps);

    const bool local = model_.linkOps.engineIsLocal();
    const std::optional<records::CameraList>& cameras = model_.station.cameras.get();
    const bool loading = model_.station.camerasLoading.get();
    camerasSpinner_->setVisible(loading);
    refreshCameras_->setEnabled(!loading && model_.link.connection.get().isConnected());
    if (local) {
        setLabel(locationLine_, "Câmeras ligadas a este computador (o motor roda aqui).");
        setLabelColor(locationLine_, Theme::textSecondary());
    } else {
        std::string line = "Câmeras da máquina que executa o motor";
        if (cameras && cameras->host) {
            line += " (" + *cameras->host + ")";
        }
        setLabel(locationLine_, line + ", não deste computador.");
        setLabelColor(locationLine_, Theme::orange());
    }

    permissionBox_->setVisible(local);
    if (local) {
        const app::CameraAccessDecision decision =
            app::CameraAccessPolicy::decide(model_.station.cameraPermission.get(), true);
        const bool refused = app::isRefused(decision.permission);
        const bool noDevices = decision.permission == app::CameraPermission::noDevices;
        permissionDot_->setColor(noDevices              ? Theme::orange()
                                 : decision.canActivate ? Theme::green()
                                 : refused              ? Theme::red()
                                                        : Theme::orange());
        setLabel(permissionTitle_, noDevices              ? "Nenhum dispositivo de vídeo neste computador"
                                   : decision.canActivate ? "Permissão de câmera concedida"
                                   : refused              ? "Permissão de câmera negada"
                                                          : "Permissão de câmera ainda não concedida");
        permissionAction_->setVisible(decision.actionTitle.has_value());
        permissionAction_->setText(QString::fromStdString(decision.actionTitle.value_or(std::string())));
        permissionText_->setVisible(!decision.canActivate || noDevices);
        setLabel(permissionText_, decision.explanation);
    }

    // The rows are built again only when what they show changed.
    const std::string chosen = flow_->draft().deviceID.value_or(std::string());
    std::string shown = chosen + "\n";
    if (!cameras) {
        shown += "none";
    } else {
        shown += (usable(*cameras) ? "ok\n" : "state\n") + cameras->code.value_or("-") + "\n" +
                 cameras->message.value_or("") + "\n";
        for (const records::CameraDevice& device :
             cameras->devices.value_or(std::vector<records::CameraDevice>{})) {
            shown += device.id + "\t" + deviceName(device) + "\t" + (device.selectable == false ? "0" : "1") +
                     "\t" + device.message.value_or("") + "\n";
        }
    }
    if (shown == shownDevices_) {
        return;
    }
    shownDevices_ = shown;
    // The rows made anew take the place of the old ones; a row with the focus hands it to its
    // successor (the same camera's new row, else the one at its place) before it goes, so the
    // focus never falls to the next field.
    std::vector<QWidget*> oldRows;
    std::optional<std::string> focusedDevice;
    std::optional<int> focusedIndex;
    while (QLayoutItem* item = deviceRows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            if (widget->hasFocus()) {
                focusedDevice = widget->property("deviceId").toString().toStdString();
                focusedIndex = static_cast<int>(oldRows.size());
            }
            oldRows.push_back(widget);
        }
        delete item;
    }
    const auto dropOldRows = qScopeGuard([&] {
        if (focusedIndex) {
            QWidget* successor = nullptr;
            for (int i = 0; i < deviceRows_->count(); ++i) {
                QWidget* row = deviceRows_->itemAt(i)->widget();
                if (row == nullptr || row->focusPolicy() == Qt::NoFocus) {
                    continue;
                }
                if (row->property("deviceId").toString().toStdString() == focusedDevice) {
                    successor = row;
                    break;
                }
                if (i <= *focusedIndex) {
                    successor = row;
                }
            }
            if (successor != nullptr) {
                successor->show(); // a row not shown yet takes no focus
                successor->setFocus(Qt::OtherFocusReason);
            }
        }
        for (QWidget* row : oldRows) {
            row->hide();
            row->deleteLater();
        }
    });
    if (cameras && !usable(*cameras)) {
        const presentation::StateLabel state = Labels::cameraListState(cameras->code);
        auto* content = new QWidget(deviceArea_);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* head = new QHBoxLayout();
        head->setSpacing(6);
        head->addWidget(new widgets::StatusDot(state.color, 8, content), 0, Qt::AlignVCenter);
        head->addWidget(textLabel(QString::fromStdString(state.text), mediumCallout(), Theme::textPrimary(),
                                  content, "cameraListState"),
                        1);
        column->addLayout(head);
        if (cameras->message) {
            column->addWidget(textLabel(QString::fromStdString(*cameras->message), Typography::caption(),
                                        Theme::textSecondary(), content));
        }
        widgets::PanelModifier* box = widgets::panel(content, 10, false);
        box->setParent(deviceArea_);
        deviceRows_->addWidget(box);
        return;
    }
    const std::vector<records::CameraDevice> devices =
        cameras ? cameras->devices.value_or(std::vector<records::CameraDevice>{})
                : std::vector<records::CameraDevice>{};
    if (devices.empty()) {
        auto* hint = new widgets::EmptyHint(
            QStringLiteral("Nenhuma câmera encontrada"),
            QStringLiteral("Conecte a câmera ao computador do processador e use “Atualizar lista”."),
            "camera"_sym);
        widgets::PanelModifier* box = widgets::panel(hint, 12, false);
        box->setObjectName("camerasEmpty");
        box->setParent(deviceArea_);
        deviceRows_->addWidget(box);
        return;
    }
    for (const records::CameraDevice& device : devices) {
        const bool choosable = device.selectable != false;
        const bool isChosen = device.id == chosen && flow_->draft().deviceID.has_value();
        auto* row = new ChoiceRow(isChosen ? Theme::withOpacity(Theme::selection(), 0.45) : Theme::panel(),
                                  deviceArea_);
        row->setObjectName(QStringLiteral("device-") + QString::fromStdString(device.id));
        row->setProperty("deviceId", QString::fromStdString(device.id));
        // A camera that cannot be chosen stays a stop of its own, so that what keeps it from use
        // is heard; pressing it does nothing.
        row->setCursor(choosable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        row->setProperty("choosable", choosable);
        // Read as its name and state in words, its note as its description: its texts are children.
        const QString rowName = QString::fromStdString(deviceName(device));
        widgets::setAccessibleName(row, !choosable ? rowName + QStringLiteral(", indisponível")
                                        : isChosen ? rowName + QStringLiteral(", escolhida")
                                                   : rowName);
        widgets::setAccessibleDescription(row, device.message ? QString::fromStdString(*device.message)
                                                              : QString());
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 8, 8);
        line->setSpacing(10);
        QLabel* icon =
            textLabel(Symbols::glyph(choosable ? "camera"_sym : "exclamationmark.triangle"_sym),
                      Symbols::font(13), choosable ? Theme::cyan() : Theme::orange(), row, nullptr, false);
        icon->setFixedWidth(18);
        line->addWidget(icon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(textLabel(QString::fromStdString(deviceName(device)), mediumCallout(),
                                   choosable ? Theme::textPrimary() : Theme::textSecondary(), row, nullptr,
                                   false));
        if (device.message) {
            texts->addWidget(textLabel(QString::fromStdString(*device.message), Typography::caption(),
                                       Theme::orange(), row));
        }
        line->addLayout(texts, 1);
        if (isChosen) {
            line->addWidget(new widgets::Chip(QStringLiteral("Escolhida"), Theme::green(), row), 0,
                            Qt::AlignVCenter);
        }
        for (QLabel* label : row->findChildren<QLabel*>()) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        row->setMinimumHeight(line->sizeHint().height());
        const records::CameraDevice picked = device;
        connect(row, &QPushButton::clicked, this, [this, picked] {
            if (picked.selectable == false) {
                return;
            }
            const std::string name = deviceName(picked);
            flow_->editDraft(
                [&](CameraWizardDraft& d) {
                    d.deviceID = picked.id;
                    d.deviceName = name;
                    if (d.name.empty()) {
                        d.name = name;
                    }
                },
                true);
        });
        deviceRows_->addWidget(row);
    }
}

void CameraWizardSheet::refreshAddress() {
    const CameraWizardDraft& draft = flow_->draft();
    const bool network = draft.kind == WizardSourceKind::network;
    const bool editing = flow_->isEditing();
    setLabel(addressLabel_, network ? "Endereço do vídeo (RTSP)" : "Endereço do fluxo (http/https)");
    const QString placeholder =
        editing ? (network ? QStringLiteral("rtsp://usuário@host:554/caminho")
                           : QStringLiteral("https://usuário@exemplo/live.m3u8"))
                : (network ? QStringLiteral("Ex.: rtsp://usuário:senha@192.168.1.50:554/stream1")
                           : QStringLiteral("Ex.: https://exemplo/stream.m3u8"));
    if (addressField_->placeholderText() != placeholder) {
        addressField_->setPlaceholderText(placeholder);
    }
    const std::optional<std::string> current = flow_->currentAddressText();
    const bool showCurrent = editing && current && !current->empty();
    currentAddress_->setVisible(showCurrent);
    if (showCurrent) {
        setLabel(
            currentAddress_,
            "Atual: " + *current +
                (network
                     ? " — o campo já vem preenchido sem a senha; ajuste o que precisar, informe a senha "
                       "abaixo e teste."
                     : " — o campo já vem preenchido sem a senha; ajuste, informe a senha abaixo e teste."));
    }
    setField(addressField_, draft.url);
    passwordGroup_->setVisible(editing);
    setField(passwordField_, draft.password);
    for (QWidget* widget : networkOnly_) {
        widget->setVisible(network);
    }
    onlineCaption_->setVisible(!network);
    if (network) {
        refreshDiscovery();
    }
}

void CameraWizardSheet::refreshDiscovery() {
    const bool searching = model_.station.discovering.get();
    const bool offered = discoveryOffered(model_.link.processor.get());
    discover_->setText(searching ? QStringLiteral("Buscando…") : QStringLiteral("Buscar câmeras na rede"));
    discover_->setIcon(Symbols::icon("magnifyingglass"_sym, Theme::textPrimary(), 14));
    discover_->setEnabled(!searching && offered && model_.link.connection.get().isConnected());
    setHelp(discover_, offered
                           ? "Uma busca ONVIF na rede do processador, com limite de tempo e de resultados."
                           : "Este processador não oferece busca de câmeras.");
    discoverSpinner_->setVisible(searching);
    setLabel(discoverExplanation_,
             "A busca acontece na rede do processador (" + flow_->profile().name +
                 ") e é feita pelo motor. Este aplicativo não varre rede nenhuma e nada "
                 "descoberto é aberto ou autenticado.");
    const std::optional<records::DiscoveryResult>& result = model_.station.discovery.get();
    const bool hasMessage = result && result->message && !result->message->empty();
    discoveryMessage_->setVisible(hasMessage);
    if (hasMessage) {
        setLabel(discoveryMessage_, *result->message);
        setLabelColor(discoveryMessage_, result->status == "ok" ? Theme::textSecondary() : Theme::orange());
    }
    const std::vector<records::DiscoveryCandidate> candidates =
        result ? result->candidates.value_or(std::vector<records::DiscoveryCandidate>{})
               : std::vector<records::DiscoveryCandidate>{};
    std::string shown;
    for (const records::DiscoveryCandidate& candidate : candidates) {
        shown +=
            candidate.id + "\t" + candidateTitle(candidate) + "\t" + candidate.host.value_or("\x01") + "\n";
    }
    if (shown == shownCandidates_) {
        return;
    }
    shownCandidates_ = shown;
    clearLayout(candidateRows_);
    for (const records::DiscoveryCandidate& candidate : candidates) {
        auto* row = new QWidget();
        row->setObjectName("candidateRow");
        row->setProperty("candidateId", QString::fromStdString(candidate.id));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("#candidateRow { background: %1; border-radius: 8px; }")
                               .arg(Theme::css(Theme::panel())));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 8, 8);
        line->setSpacing(10);
        QLabel* icon = textLabel(Symbols::glyph("dot.radiowaves.left.and.right"_sym), Symbols::font(13),
                                 Theme::cyan(), row, nullptr, false);
        icon->setFixedWidth(18);
        line->addWidget(icon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(textLabel(QString::fromStdString(candidateTitle(candidate)), mediumCallout(),
                                   Theme::textPrimary(), row, nullptr, false));
        if (candidate.host) {
            texts->addWidget(textLabel(QString::fromStdString(*candidate.host),
                                       Typography::monospacedFont(10), Theme::textSecondary(), row, nullptr,
                                       false));
        }
        texts->addWidget(
            textLabel(QStringLiteral("Dispositivo anunciado; não é um fluxo validado. Informe a URL RTSP e "
                                     "as credenciais."),
                      Typography::caption2(), Theme::textTertiary(), row));
        line->addLayout(texts, 1);
        auto* use = new QPushButton(QStringLiteral("Usar endereço"), row);
        use->setObjectName("useAddress");
        use->setAutoDefault(false);
        use->setEnabled(candidate.host.has_value());
        const std::string host = candidate.host.value_or(std::string());
        connect(use, &QPushButton::clicked, this, [this, host] {
            const std::string url = CameraWizardRules::candidateAddress(host);
            flow_->editDraft([&](CameraWizardDraft& d) { d.url = url; }, true);
        });
        line->addWidget(use, 0, Qt::AlignVCenter);
        candidateRows_->addWidget(row);
    }
}

void CameraWizardSheet::refreshFile() {
    const CameraWizardDraft& draft = flow_->draft();
    const bool local = model_.linkOps.engineIsLocal();
    localFile_->setVisible(local);
    remoteFile_->setVisible(!local);
    if (local) {
        const QString path = draft.path.empty() ? QStringLiteral("Nenhum arquivo escolhido")
                                                : QString::fromStdString(draft.path);
        const QString shown = chosenPath_->fontMetrics().elidedText(path, Qt::ElideMiddle, 380);
        if (chosenPath_->text() != shown) {
            chosenPath_->setText(shown);
        }
        chosenPath_->setToolTip(path);
    } else {
        setField(pathField_, draft.path);
        setLabel(remoteNote_,
                 "O caminho é da máquina do processador (" + flow_->profile().name +
                     "), não deste computador, e precisa estar dentro das pastas de mídia que aquele "
                     "motor autoriza. Não há envio de arquivo: nada é copiado daqui para lá.");
    }
    setField(captureStart_, draft.captureStartUTC);
}

void CameraWizardSheet::refreshOutcome() {
    const std::optional<WizardTestOutcome>& outcome = flow_->outcome();
    outcomeBox_->setVisible(outcome.has_value());
    // A result that came (also the same one again, from a test run once more) may land below the
    // visible part of a long form: it is brought into view once the step is laid out with it.
    const bool testEnded = testWasRunning_ && !flow_->testing();
    testWasRunning_ = flow_->testing();
    if (outcome != shownOutcome_ || testEnded) {
        shownOutcome_ = outcome;
        revealOutcome_ = outcome.has_value();
        if (outcome) {
            revealOutcomeSoon();
        }
    }
    if (!outcome) {
        return;
    }
    const bool matching = flow_->testMatchesConnection();
    const QColor color = !matching ? Theme::orange() : outcome->ok ? Theme::green() : Theme::red();
    outcomeDot_->setColor(color);
    setLabel(outcomeTitle_, !matching     ? "Teste desatualizado"
                            : outcome->ok ? "Conexão testada"
                                          : "Falha no teste");
    setLabelColor(outcomeTitle_, color);
    setLabel(outcomeText_,
             matching ? outcome->summary : "A conexão mudou depois do teste. Teste de novo antes de salvar.");
    setLabelColor(outcomeText_, matching ? Theme::textSecondary() : Theme::orange());
    outcomeDetail_->setVisible(matching && outcome->detail.has_value());
    setLabel(outcomeDetail_, outcome->detail.value_or(std::string()));
}

void CameraWizardSheet::revealOutcomeSoon() {
    QTimer::singleShot(0, this, [this] {
        if (!revealOutcome_ || flow_->step() != Step::connection || !outcomeBox_->isVisible()) {
            return;
        }
        scroll_->widget()->layout()->activate();
        scroll_->ensureWidgetVisible(outcomeBox_, 0, 20);
    });
}

bool CameraWizardSheet::eventFilter(QObject* watched, QEvent* event) {
    const bool placeChanged =
        event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show;
    if (revealOutcome_ && placeChanged &&
        (watched == scroll_->viewport() || watched == scroll_->widget() || watched == outcomeBox_)) {
        revealOutcomeSoon();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orvane::camera_wizard
