#include "settings/ProcessorsTab.h"

#include "app-model/LinkState.h"
#include "app-model/ModelDialogs.h"
#include "app-model/NavigationState.h"
#include "app-model/NoticesState.h"
#include "connection/ProcessorStore.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "settings/ProcessorProfileEditor.h"
#include "settings/ProcessorsTexts.h"
#include "settings/ProcessorsWidgets.h"
#include "settings/ServerSharing.h"
#include "settings/SettingsForm.h"
#include "widgets/Chip.h"
#include "widgets/ConfirmedChoice.h"
#include "widgets/PaintedText.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"
#include "widgets/WheelGuard.h"
#include "widgets/WidgetParts.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace orvane::settings {

using connection::ProcessorKind;
using connection::ProcessorProfile;
using presentation::Theme;
using widgets::qs;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

QString rowName(const ProcessorProfile& profile) {
    return profile.name.empty() ? QStringLiteral("Sem nome") : qs(profile.name);
}

bool paired(const ProcessorProfile& profile) {
    return profile.confirmedProcessorID && !profile.confirmedProcessorID->empty();
}

} // namespace

ProcessorSettings::ProcessorSettings(Parts model, std::shared_ptr<TextClipboard> clipboard, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , clipboard_(std::move(clipboard)) {
    setObjectName("processorSettings");
    FormPage* page = FormPage::filling(this);

    // 1. The processor in use.
    QVBoxLayout* inUse = page->section(QStringLiteral("Processador em uso"), "inUseSection").column;
    picker_ = new QComboBox();
    picker_->setObjectName("processorPicker");
    // Each choice switches the processor in use: the keys only move through the profiles.
    pickerChoice_ = new widgets::ConfirmedChoice(picker_, [this](int index) {
        model_.linkOps.selectProfile(picker_->itemData(index).toString().toStdString());
    });
    // Another processor in use clears the catalogue and the memory: the picker takes the focus only
    // from the operator's hand, never as the focus falls through the page (a button below it
    // disabled while its request runs), where a key or a wheel notch would switch the processor.
    widgets::WheelGuard::onlyByOperator(picker_, this);
    controlRow(QStringLiteral("Processador"), picker_, inUse);
    address_ = labeledValue(QStringLiteral("Endereço"), inUse, "processorAddress");
    transport_ = labeledValue(QStringLiteral("Transporte"), inUse, "processorTransport");
    readOnlyNote_ =
        caption(QStringLiteral("Somente leitura: câmera, estado e eventos autorizados pelo servidor de "
                               "origem."),
                Theme::orange(), inUse, "readOnlyNote");
    statusRow_ = new QWidget();
    statusRow_->setObjectName("identityStatus");
    auto* status = new QHBoxLayout(statusRow_);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    statusDot_ = new widgets::StatusDot(Theme::gray(), 8);
    statusText_ = textLine(QString(), Typography::callout(), Theme::textPrimary(), nullptr, "identityText");
    status->addWidget(statusDot_);
    status->addWidget(statusText_, 1);
    inUse->addWidget(statusRow_);
    capabilities_ = labeledValue(QStringLiteral("Capacidades"), inUse, "capabilities");
    engine_ = labeledValue(QStringLiteral("Motor"), inUse, "engineVersion");
    caption(
        QStringLiteral("Trocar de processador não para o anterior: ele continua gravando. Este aplicativo "
                       "apenas deixa de acompanhá-lo, e limpa da tela o catálogo dele."),
        inUse);

    // 2. The saved profiles.
    QVBoxLayout* profiles = page->section(QStringLiteral("Perfis"), "profilesSection").column;
    auto* list = new QWidget();
    list->setObjectName("profileList");
    profileRows_ = new QVBoxLayout(list);
    profileRows_->setContentsMargins(0, 0, 0, 0);
    profileRows_->setSpacing(8);
    profiles->addWidget(list);
    auto* add = new QPushButton(QStringLiteral("Adicionar servidor…"));
    add->setObjectName("addServer");
    connect(add, &QPushButton::clicked, this, [this] { addServer(); });
    profiles->addWidget(add, 0, Qt::AlignLeft);
    caption(QStringLiteral(
                "Um perfil guarda endereço, nome e a identidade do motor confirmada. O token fica no "
                "chaveiro do sistema, preso ao par (perfil, endereço): não é compartilhado entre perfis nem "
                "reenviado a um redirecionamento."),
            profiles);

    // 3. Sharing of the engine in use, one instance per endpoint generation.
    auto* holder = new QWidget();
    holder->setObjectName("sharingHolder");
    sharingHolder_ = new QVBoxLayout(holder);
    sharingHolder_->setContentsMargins(0, 0, 0, 0);
    page->body()->layout()->addWidget(holder);

    // 4. Notes.
    QVBoxLayout* notes = page->section(QStringLiteral("Acesso em outros aparelhos"), "notesSection").column;
    caption(
        QStringLiteral(
            "Os servidores cadastrados ficam neste computador. Adicione o servidor em cada computador; os "
            "servidores vinculados são carregados do servidor ao conectar. Não há conta ou "
            "sincronização em nuvem. Use HTTPS acessível pelos aparelhos autorizados; uma rede "
            "privada ou VPN, como Tailscale, é opcional conforme a sua rede."),
        notes);
    caption(QStringLiteral(
                "O vínculo é por token com uma instalação de servidor. Cada motor processa uma fonte por "
                "vez. Alertas fora do aplicativo não são enviados; ao reconectar, o catálogo do motor é "
                "lido de novo."),
            notes);
    page->finish();

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

ProcessorSettings::~ProcessorSettings() = default;

ProcessorProfileEditor* ProcessorSettings::editor() const {
    return editor_;
}

ServerSharingSettings* ProcessorSettings::sharing() const {
    return sharing_;
}

void ProcessorSettings::edit(const ProcessorProfile& profile) {
    if (editor_) {
        return;
    }
    editor_ = new ProcessorProfileEditor({model_.link, model_.linkOps, model_.noticesOps}, profile, this);
    connect(editor_, &QDialog::finished, editor_, &QObject::deleteLater);
    editor_->open();
}

void ProcessorSettings::addServer() {
    edit(newRemoteProfile());
}

void ProcessorSettings::askToRemove(ProcessorProfile profile) {
    if (!model_.linkOps.modelDialogs()) {
        return;
    }
    QPointer<ProcessorSettings> self(this);
    app::AlertRequest alert;
    alert.message = "Remover este perfil?";
    alert.informativeText =
        "O token guardado para ele é apagado deste computador, e os servidores vistos por meio "
        "dele deixam a lista. O processador continua funcionando.";
    alert.buttons = {"Remover " + rowName(profile).toStdString(), "Cancelar"};
    const int answer = model_.linkOps.modelDialogs()->runAlert(alert);
    if (self && answer == 0) {
        remove(profile);
    }
}

void ProcessorSettings::remove(const ProcessorProfile& profile) {
    try {
        model_.linkOps.processorStore().remove(profile.id);
    } catch (const std::exception& failure) {
        model_.noticesOps.notify(std::string("Remover perfil: ") + failure.what(),
                                 notices::NoticeLevel::error);
        return;
    }
    model_.linkOps.refreshProfiles();
}

void ProcessorSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    openRequestedEditor();
}

// A card that named a profile asked for its editor: it opens once the tab is on screen, on the next
// turn, so that the dialog is not built inside a refresh.
void ProcessorSettings::openRequestedEditor() {
    const std::optional<std::string>& requested = model_.navigation.profileEditorRequest.get();
    if (!requested || !isVisible()) {
        return;
    }
    const std::optional<ProcessorProfile> profile = model_.linkOps.processorStore().profile(*requested);
    model_.navigationOps.requestProfileEditor(std::nullopt);
    if (!profile) {
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, profile = *profile] { edit(profile); }, Qt::QueuedConnection);
}

void ProcessorSettings::refresh() {
    openRequestedEditor();
    refreshPicker();
    const ProcessorProfile inUse = model_.linkOps.selectedProfile();
    address_->setValue(qs(inUse.origin));
    transport_->setValue(transportLabel(inUse.origin));
    readOnlyNote_->setVisible(model_.linkOps.isReadOnly());
    refreshIdentity();
    rebuildProfileRows();
    renewSharing();
}

void ProcessorSettings::refreshPicker() {
    const std::vector<ProcessorProfile>& profiles = model_.link.profiles.get();
    const std::string& selected = model_.link.selectedProfileID.get();
    QSignalBlocker block(picker_);
    QStringList labels;
    QStringList ids;
    for (const ProcessorProfile& profile : profiles) {
        labels << pickerLabel(profile);
        ids << qs(profile.id);
    }
    // Rebuilt only when the list changed, so an open list is not pulled from under the pointer.
    if (labels != pickerLabels_ || ids != pickerIDs_) {
        picker_->clear();
        for (qsizetype i = 0; i < labels.size(); ++i) {
            picker_->addItem(labels[i], ids[i]);
        }
        pickerLabels_ = labels;
        pickerIDs_ = ids;
    }
    pickerChoice_->showChosen(picker_->findData(qs(selected)));
}

void ProcessorSettings::refreshIdentity() {
    const std::optional<records::ProcessorIdentity>& identity = model_.link.processor.get();
    const std::optional<StatusLine> line =
        identityStatusLine(model_.link.processorStatus.get(), identity, model_.linkOps.engineAnswers());
    statusRow_->setVisible(line.has_value());
    if (line) {
        statusDot_->setColor(line->color);
        statusText_->setText(line->text);
        statusRow_->layout()->setAlignment(statusDot_, line->wraps ? Qt::AlignTop : Qt::AlignVCenter);
    }
    capabilities_->setVisible(identity && identity->capabilities);
    if (identity && identity->capabilities) {
        capabilities_->setValue(capabilitiesText(*identity->capabilities));
    }
    engine_->setVisible(identity.has_value());
    if (identity) {
        engine_->setValue(engineVersionLine(*identity));
    }
}

void ProcessorSettings::rebuildProfileRows() {
    std::vector<ProcessorProfile> listed;
    for (const ProcessorProfile& profile : model_.link.profiles.get()) {
        if (!profile.isGateway()) {
            listed.push_back(profile);
        }
    }
    const std::string& selected = model_.link.selectedProfileID.get();
    const app::ProcessorStatus& status = model_.link.processorStatus.get();
    if (listed == rowsShown_ && selected == rowsSelected_ && status == rowsStatus_) {
        return;
    }
    rowsShown_ = listed;
    rowsSelected_ = selected;
    rowsStatus_ = status;
    // The rows are made anew. The one that holds the window's focus (a button reached by the
    // keyboard, or the Editar… that a sheet editing its profile gives the focus back to) hands it to
    // the same button of its new row, or to "Adicionar servidor…" when its profile is gone: Qt would
    // move it on to whatever stop comes next, or to nothing.
    QWidget* list = profileRows_->parentWidget();
    QWidget* focused = window() != nullptr ? window()->focusWidget() : nullptr;
    QString focusedRow;
    QString focusedControl;
    if (focused != nullptr && list->isAncestorOf(focused)) {
        focusedControl = focused->objectName();
        for (QWidget* widget = focused; widget != nullptr && widget != list;
             widget = widget->parentWidget()) {
            focusedRow = widget->objectName();
        }
    }
    widgets::deleteLayoutItems(profileRows_);
    for (const ProcessorProfile& profile : listed) {
        const bool remote = profile.kind == ProcessorKind::remote;
        auto* row = new QWidget();
        row->setObjectName(qs("profile_" + profile.id));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto* icon = new QLabel();
        icon->setObjectName("profileIcon");
        icon->setFixedWidth(20);
        icon->setPixmap(widgets::Symbols::pixmap(remote ? "server.rack"_sym : "desktopcomputer"_sym,
                                                 Theme::cyan(), 18, devicePixelRatioF()));
        icon->setProperty("symbol",
                          remote ? QStringLiteral("server.rack") : QStringLiteral("desktopcomputer"));
        line->addWidget(icon, 0, Qt::AlignVCenter);

        auto* column = new QVBoxLayout();
        column->setSpacing(2);
        auto* heading = new QHBoxLayout();
        heading->setSpacing(6);
        QFont medium = Typography::callout();
        medium.setWeight(QFont::Medium);
        // Both lines take the width the row leaves them and are cut only past it, whole in their
        // help.
        auto* name = new widgets::PaintedText(rowName(profile), medium, Theme::textPrimary());
        name->setObjectName("profileName");
        heading->addWidget(name);
        if (profile.id == selected) {
            auto* chip = new widgets::Chip(QStringLiteral("Em uso"), Theme::green());
            chip->setObjectName("inUseChip");
            heading->addWidget(chip);
        }
        if (remote) {
            const ChipLook look = pairingChip(paired(profile), profile.id == selected, status);
            auto* chip = new widgets::Chip(look.text, look.color);
            chip->setObjectName("pairingChip");
            heading->addWidget(chip);
        }
        heading->addStretch(1);
        column->addLayout(heading);
        const QString where = qs(profile.origin) + QStringLiteral(" · ") + transportLabel(profile.origin);
        auto* origin = new widgets::PaintedText(where, Typography::caption(), Theme::textTertiary());
        origin->setObjectName("profileOrigin");
        origin->setElideMiddle(true);
        origin->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(origin);
        line->addLayout(column, 1);

        auto* edit = new QPushButton(QStringLiteral("Editar…"));
        edit->setObjectName("editButton");
        edit->setAutoDefault(false);
        // Every row's button says "Editar…": a screen reader hears which profile after it.
        edit->setAccessibleDescription(rowName(profile));
        connect(edit, &QPushButton::clicked, this, [this, profile] { this->edit(profile); });
        line->addWidget(edit);
        if (remote) {
            auto* trash = new QToolButton();
            trash->setObjectName("removeButton");
            trash->setIcon(widgets::Symbols::icon("trash"_sym, Theme::red(), 16));
            trash->setToolTip(QStringLiteral("Remove o perfil e apaga o token guardado para ele."));
            trash->setAccessibleName(QStringLiteral("Remover perfil"));
            trash->setAccessibleDescription(rowName(profile));
            trash->setAutoRaise(true);
            connect(trash, &QToolButton::clicked, this, [this, profile] { askToRemove(profile); });
            line->addWidget(trash);
        }
        profileRows_->addWidget(row);
    }
    if (!focusedRow.isEmpty()) {
        QWidget* heir = nullptr;
        for (int i = 0; heir == nullptr && i < profileRows_->count(); ++i) {
            QWidget* row = profileRows_->itemAt(i)->widget();
            if (row != nullptr && row->objectName() == focusedRow) {
                heir = row->findChild<QWidget*>(focusedControl);
            }
        }
        if (heir == nullptr) {
            heir = findChild<QPushButton*>("addServer");
        }
        if (heir != nullptr) {
            heir->setFocus(Qt::OtherFocusReason);
        }
    }
}

void ProcessorSettings::renewSharing() {
    // Read through the observed client: every new endpoint generation comes with a new client.
    model_.link.api.get();
    const connection::EndpointGeneration current = model_.linkOps.currentGeneration();
    if (sharing_ && sharingGeneration_ == current) {
        return;
    }
    QPointer<ServerSharingSettings> previous = sharing_;
    sharing_ = new ServerSharingSettings({model_.link, model_.linkOps, model_.busyOps}, clipboard_);
    sharing_->setObjectName("sharingSection");
    sharingHolder_->addWidget(sharing_);
    sharingGeneration_ = current;
    if (previous) {
        // The new section takes the old one's place at once (a layout would show it a turn later,
        // after the page had shrunk without it and scrolled up to the profiles), its height while
        // it loads, and the keyboard focus the old one held (its "Testar e autorizar"): the page
        // stays where the operator is.
        if (previous->isVisible()) {
            sharing_->show();
            sharing_->holdHeightWhileLoading(previous->height());
        }
        if (previous->isAncestorOf(QApplication::focusWidget())) {
            sharing_->setFocus(Qt::OtherFocusReason);
        }
        // Goes on the next turn: a question it asked may still be on the stack.
        previous->hide();
        previous->deleteLater();
    }
}

} // namespace orvane::settings
