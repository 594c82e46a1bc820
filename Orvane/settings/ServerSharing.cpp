/*
 * Runs the section where a server's sharing is managed: its linked servers, the read keys it
 * issued and the proof of its administrator key, or just a note when the selected profile is
 * read-only. Methods change the shared state (loading_, listsRead_, error_, shares_) and then have
 * the tracker run refresh(), which draws from that state and from the model. Requests run as
 * detached coroutines that hold the section weakly and check the connection generation before
 * using an answer. While loading_ is set the controls that change something are disabled, so a
 * path that sets it must also see it cleared. Removals and closed sheets end in reload().
 */
#include "settings/ServerSharing.h"

#include "app-model/BusyOperations.h"
#include "app-model/LinkState.h"
#include "app-model/ModelDialogs.h"
#include "connection/APIClient.h"
#include "connection/ProcessorStore.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "platform/OperatorPress.h"
#include "presentation/Theme.h"
#include "settings/LinkedServerSheet.h"
#include "settings/ProcessorsTexts.h"
#include "settings/ProcessorsWidgets.h"
#include "settings/ReadKeySheet.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/Chip.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace orvane::settings {

using presentation::Theme;
using widgets::qs;
using widgets::Typography;

namespace {

QFont mediumCallout() {
    QFont font = Typography::callout();
    font.setWeight(QFont::Medium);
    return font;
}

QPushButton* button(const QString& title, const char* name, QWidget* parent = nullptr) {
    auto* control = new QPushButton(title, parent);
    control->setObjectName(QString::fromLatin1(name));
    // Inside a dialog, an auto-default button would be pressed by Enter in a text field such as
    // the administrator key's.
    control->setAutoDefault(false);
    return control;
}

SharingSheet::Parts sheetParts(const ServerSharingSettings::Parts& m) {
    return {m.link, m.linkOps, m.busyOps};
}

} // namespace

// Both views are built once, and refresh() chooses which one shows. The rows of the two lists are
// not built here: they come from rebuildLinkedRows() and rebuildShareRows() when there is
// something to list.
ServerSharingSettings::ServerSharingSettings(Parts model, std::shared_ptr<TextClipboard> clipboard,
                                             QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , clipboard_(std::move(clipboard)) {
    auto* outer = widgets::stack(this, 12);

    // A processor observed through another server, or with a read key.
    readOnlyView_ = new QWidget(this);
    readOnlyView_->setObjectName("sharingReadOnly");
    auto* readOnlyColumn = new QVBoxLayout(readOnlyView_);
    readOnlyColumn->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* note = titledSection(QStringLiteral("Compartilhamento"), readOnlyColumn);
    textLine(QStringLiteral("Você está observando um servidor compartilhado. O vínculo e as chaves são "
                            "administrados no servidor que autorizou este acesso."),
             Typography::caption(), Theme::textSecondary(), note, "readOnlyNote");
    manageGateway_ = button(QString(), "manageGateway");
    connect(manageGateway_, &QPushButton::clicked, this, [this] {
        // Read at the click and not captured, because the selected profile can change while the
        // button exists. Without a gateway the click does nothing.
        const std::optional<std::string> gateway = model_.linkOps.selectedProfile().gatewayProfileID;
        if (gateway) {
            model_.linkOps.selectProfile(*gateway);
        }
    });
    note->addWidget(manageGateway_, 0, Qt::AlignLeft);
    outer->addWidget(readOnlyView_);

    managedView_ = new QWidget(this);
    managedView_->setObjectName("sharingManaged");
    auto* managed = widgets::stack(managedView_, 12);
    outer->addWidget(managedView_);

    // 1. The servers linked into the engine in use.
    QVBoxLayout* linked = titledSection(QString(), managed, "linkedSection", &linkedTitle_);
    textLine(
        QStringLiteral("Adicione aqui a chave de leitura gerada por outro servidor. O servidor em uso guarda "
                       "o vínculo e busca os dados autorizados; seus computadores veem a mesma lista ao "
                       "conectar nele."),
        Typography::caption(), Theme::textSecondary(), linked);
    linkedRows_ = rowList(linked, "linkedList");
    noLinked_ = textLine(QStringLiteral("Nenhum servidor vinculado."), Typography::caption(),
                         Theme::textTertiary(), linked, "noLinked");
    auto* linkedButtons = new QHBoxLayout();
    addLinked_ = button(QStringLiteral("Adicionar servidor vinculado…"), "addLinked");
    connect(addLinked_, &QPushButton::clicked, this, [this] { openLinkedServerSheet(); });
    refreshLinks_ = button(QStringLiteral("Atualizar vínculos"), "refreshLinks");
    connect(refreshLinks_, &QPushButton::clicked, this, [this] {
        // The lists are read once per intent: the second click of a double click finds them read.
        platform::IntentLedger& presses = platform::IntentLedger::of(this);
        if (presses.repeats("refresh-links")) {
            return;
        }
        presses.started("refresh-links");
        reload();
    });
    progress_ = new widgets::ActivitySpinner();
    progress_->setObjectName("sharingProgress");
    linkedButtons->addWidget(addLinked_);
    linkedButtons->addWidget(refreshLinks_);
    linkedButtons->addWidget(progress_);
    linkedButtons->addStretch(1);
    linked->addLayout(linkedButtons);

    // 2. The read keys this engine issued.
    QVBoxLayout* sharing =
        titledSection(QStringLiteral("Compartilhar este servidor"), managed, "sharesSection");
    textLine(
        QStringLiteral("Gere uma chave de leitura para cadastrar este servidor em outro. Ela permite somente "
                       "os dados indicados e pode ser revogada aqui, sem entregar seu token de "
                       "administrador."),
        Typography::caption(), Theme::textSecondary(), sharing);
    shareRows_ = rowList(sharing, "shareList");
    createShare_ = button(QStringLiteral("Gerar chave de leitura…"), "createShare");
    connect(createShare_, &QPushButton::clicked, this, [this] { openReadKeySheet(); });
    sharing->addWidget(createShare_, 0, Qt::AlignLeft);

    adminBlock_ = new QWidget();
    adminBlock_->setObjectName("adminBlock");
    auto* admin = widgets::stack(adminBlock_, 8);
    textLine(QStringLiteral("Autorizar compartilhamento neste servidor"), mediumCallout(),
             Theme::textPrimary(), admin);
    textLine(QStringLiteral("Observar o motor local pode funcionar sem chave. Para gerar chaves ou vincular "
                            "servidores, informe a chave de administrador deste motor. Ela será testada e "
                            "guardada no chaveiro do sistema somente para este perfil e endereço."),
             Typography::caption(), Theme::textSecondary(), admin);
    adminKeyPlace_ =
        textLine(QString(), Typography::caption(), Theme::textSecondary(), admin, "adminKeyPlace");
    adminKeyPlace_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    adminKey_ = new QLineEdit();
    adminKey_->setObjectName("adminKeyField");
    adminKey_->setEchoMode(QLineEdit::Password);
    adminKey_->setPlaceholderText(QStringLiteral("Chave de administrador deste servidor"));
    adminKey_->setAccessibleName(QStringLiteral("Chave de administrador deste servidor"));
    // The button's enabled state depends on this text, which is not part of the model, so each
    // change of it has to ask for a redraw itself.
    connect(adminKey_, &QLineEdit::textChanged, this, [this] { refresh(); });
    admin->addWidget(adminKey_);
    authorize_ = button(QStringLiteral("Testar e autorizar"), "authorizeButton");
    connect(authorize_, &QPushButton::clicked, this, [this] { authorizeAdministration(); });
    admin->addWidget(authorize_, 0, Qt::AlignLeft);
    sharing->addWidget(adminBlock_);
    errorLine_ = textLine(QString(), Typography::caption(), Theme::orange(), sharing, "sharingError");

    // Created after the widgets because refresh() uses nearly all of them without a null test. The
    // first refresh draws what the model already holds, and reload() then starts the reading.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
    reload();
}

ServerSharingSettings::~ServerSharingSettings() = default;

void ServerSharingSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every showing starts from the initial values and reads the lists anew; the first showing
    // follows the read the section started when it was built.
    if (!event->spontaneous() && hiddenSinceRead_) {
        hiddenSinceRead_ = false;
        reload();
    }
}

void ServerSharingSettings::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) {
        return;
    }
    // A typed administrator key never outlives the showing it was typed in, and nothing read for
    // this showing lands in a later one.
    hiddenSinceRead_ = true;
    // reloadTask() compares this number when its answer arrives: a read begun at showing 3 finds 4
    // after the hide and is dropped. authorizeTask() and removalTask() compare only the
    // generation, so hiding the section does not stop them.
    ++showing_;
    // Clearing a typed key already runs refresh() through textChanged, with the old lists still in
    // place; the refreshNow() below draws the state once all of it is reset.
    adminKey_->clear();
    shares_.clear();
    error_.reset();
    // The read dropped by the new showing number no longer reaches the line that clears this flag,
    // so it is cleared here. That also lets refresh() give up a held height.
    loading_ = false;
    tracker_->refreshNow();
}

// A client carries the generation it was made for; once the model has moved to another, whatever
// that client still answers belongs to an earlier connection.
bool ServerSharingSettings::isCurrent(const connection::APIClient& client) const {
    return client.generation() == model_.linkOps.currentGeneration();
}

QString ServerSharingSettings::profileName() const {
    return qs(model_.linkOps.selectedProfile().name);
}

// Tells whether links and keys may be changed: connected, not read-only, holding a token and with
// no work under way. Because loading_ is part of it, one running request disables adding,
// removing, issuing and revoking together. The client is tested before its token, as there may be
// none.
bool ServerSharingSettings::canManage() const {
    const std::shared_ptr<connection::APIClient>& client = model_.link.api.get();
    return model_.link.connection.get().isConnected() && !model_.linkOps.isReadOnly() && client &&
           client->token() && !loading_;
}

// The section's own error comes first. While something loads, a failure the model still holds from
// the last read of the links is kept back, since the new read may replace it; it counts again once
// loading_ is cleared.
std::optional<QString> ServerSharingSettings::error() const {
    if (error_ || loading_) {
        return error_;
    }
    return linkedReadError();
}

// Gives the model's failure to read the linked servers only if it belongs to the client in use;
// one left by an earlier generation counts as none. refresh() also asks this directly, to avoid
// saying "none" of a list that was refused.
std::optional<QString> ServerSharingSettings::linkedReadError() const {
    const auto& failure = model_.link.linkedProcessorsFailure.get();
    const std::shared_ptr<connection::APIClient>& client = model_.link.api.get();
    // Without a token the read is refused as a matter of course; the administrator block says why.
    if (!failure || !client || !client->token() || !isCurrent(*client) ||
        failure->generation != client->generation()) {
        return std::nullopt;
    }
    return sharingError(failure->error);
}

// The common end of a refused request in the three tasks. It must clear loading_, or the controls
// would stay disabled and the operator could not try again. listsRead_ is left alone: after a
// failed read it is still false, so the "none" line stays hidden.
void ServerSharingSettings::fail(std::exception_ptr failure) {
    error_ = sharingError(failure);
    loading_ = false;
    tracker_->refreshNow();
}

// ---- Reading --------------------------------------------------------------------------------------

void ServerSharingSettings::reload() {
    platform::detach(reloadTask(QPointer<ServerSharingSettings>(this)));
}

// Reads the issued keys, then the linked servers, one after the other; if the first read fails the
// second is not asked for. The keys land in shares_, while the links go into the model, where
// refresh() finds them. With a read-only profile it leaves before touching any state.
QCoro::Task<void> ServerSharingSettings::reloadTask(QPointer<ServerSharingSettings> self) {
    if (!self || self->model_.linkOps.isReadOnly()) {
        co_return;
    }
    const Parts model = self->model_;
    const std::shared_ptr<connection::APIClient> client = model.link.api.peek();
    const std::uint64_t showing = self->showing_;
    // The section keeps its height while it reads (its rows and its "none" line go for the moment):
    // the page neither shrinks nor scrolls, and what was pressed stays under the pointer.
    if (self->isVisible() && self->heldHeight_ == 0) {
        self->holdHeightWhileLoading(self->height());
    }
    self->loading_ = true;
    self->listsRead_ = false;
    self->error_.reset();
    self->shares_.clear();
    // Draws the emptied lists and the spinner before the request is sent; without it the old rows
    // would stay usable until the next redraw.
    self->tracker_->refreshNow();
    if (!client || !client->token()) {
        // Without a token there is nothing to read: the lists are what the model holds.
        self->loading_ = false;
        self->listsRead_ = true;
        self->tracker_->refreshNow();
        co_return;
    }
    // A section that went, or was hidden meanwhile, was cancelled; an answer for an earlier
    // connection counts for nothing.
    const platform::Guard guard(
        self, [self, showing, client] { return self->showing_ == showing && self->isCurrent(*client); });
    const auto fail = [self](std::exception_ptr failure) { self->fail(std::move(failure)); };
    const platform::Guarded<records::ServerShares> answer =
        co_await platform::awaitGuarded(client->shares(), guard, fail);
    if (!answer) {
        co_return;
    }
    self->shares_ = answer->items;
    // The keys appear as soon as they are read, though loading_ is still set and their "Revogar…"
    // buttons stay disabled until the links are read too.
    self->tracker_->refreshNow();
    if (!co_await platform::awaitGuarded(model.linkOps.refreshLinkedProcessors(), guard, fail)) {
        co_return;
    }
    self->loading_ = false;
    self->listsRead_ = true;
    self->tracker_->refreshNow();
}

// ---- Administration -------------------------------------------------------------------------------

void ServerSharingSettings::authorizeAdministration() {
    const connection::ProcessorProfile profile = model_.linkOps.selectedProfile();
    const connection::EndpointGeneration generation = model_.linkOps.currentGeneration();
    if (profile.isGateway()) {
        return;
    }
    const std::optional<QUrl> base = profile.apiBaseURL();
    if (!base) {
        return;
    }
    // authorizeTask() dereferences this id without testing it again, so a missing or empty one has
    // to be turned away here.
    if (!profile.confirmedProcessorID || profile.confirmedProcessorID->empty()) {
        error_ = QStringLiteral("Teste e pareie este perfil na lista de perfis antes de autorizar o "
                                "compartilhamento.");
        tracker_->refreshNow();
        return;
    }
    // A second press while the key is tested, or one of the same intent after a quick refusal (the
    // second click of a double click), tests nothing again.
    std::optional<app::BusyClaim> held = model_.busyOps.claim("sharing-authorize");
    if (!held) {
        return;
    }
    // Copied before the task starts: hiding the section clears the field while the test is still
    // running.
    const std::string key = adminKey_->text().toStdString();
    // Used for this test only; never installed in the model.
    auto client = std::make_shared<connection::APIClient>(*base, key, generation, false);
    loading_ = true;
    error_.reset();
    tracker_->refreshNow();
    platform::detach(
        authorizeTask(QPointer<ServerSharingSettings>(this), std::move(*held), client, profile, key));
}

// Proves the key against the paired processor and stores it only then. The claim is unused in the
// body but lives in the coroutine's frame, so it is held until the task ends, whichever way it
// ends. The profile and key are taken by value because the selection and the field can change
// during the wait.
QCoro::Task<void> ServerSharingSettings::authorizeTask(QPointer<ServerSharingSettings> self,
                                                       [[maybe_unused]] app::BusyClaim held,
                                                       std::shared_ptr<connection::APIClient> client,
                                                       connection::ProcessorProfile profile,
                                                       std::string key) {
    const platform::Guard current(self, [self, client] { return self->isCurrent(*client); });
    const auto fail = [self](std::exception_ptr failure) { self->fail(std::move(failure)); };
    if (!co_await platform::awaitGuarded(client->verifySharingAdministrator(*profile.confirmedProcessorID),
                                         current, fail)) {
        co_return;
    }
    const Parts model = self->model_;
    if (model.linkOps.selectedProfile() != profile) {
        // The key was proven for a profile that is no longer the one in use: nothing is stored, and
        // the controls come back so the operator can try again.
        self->error_ = QString::fromUtf8(profileChangedText);
        self->loading_ = false;
        self->tracker_->refreshNow();
        co_return;
    }
    // Storing can throw, and here no guard passes the exception to fail(). Uncaught, it would
    // leave loading_ set and show the operator nothing.
    try {
        model.linkOps.processorStore().setToken(key, profile);
    } catch (...) {
        self->fail(std::current_exception());
        co_return;
    }
    // Cleared only after the key is stored, so a refused or unstored key stays in the field for
    // another try.
    self->adminKey_->clear();
    model.linkOps.refreshSession();
    // Refreshing the session can run code that destroys the section, so self is tested again. The
    // call itself goes through the local model and does not need the section.
    if (self) {
        self->loading_ = false;
        self->tracker_->refreshNow();
    }
}

// ---- Revoking and removing ------------------------------------------------------------------------

void ServerSharingSettings::askToRevoke(records::ServerShare share) {
    if (!model_.linkOps.modelDialogs()) {
        return;
    }
    QPointer<ServerSharingSettings> self(this);
    app::AlertRequest alert;
    alert.message = "Revogar esta chave de leitura?";
    alert.informativeText =
        "Os servidores que usam esta chave perderão acesso. A captura neste servidor continua.";
    alert.buttons = {"Revogar " + share.name, "Cancelar"};
    const int answer = model_.linkOps.modelDialogs()->runAlert(alert);
    // The answer is an index into alert.buttons, so 0 is "Revogar" and reordering the buttons
    // would change what is confirmed. The section may have been destroyed while the question was
    // open, hence the test of self.
    if (self && answer == 0) {
        revoke(share);
    }
}

// Works as askToRevoke() does, with the link copied for the same reason. The removal starts only
// on the first button, and without dialogs nothing is asked or removed.
void ServerSharingSettings::askToRemove(records::LinkedProcessor link) {
    if (!model_.linkOps.modelDialogs()) {
        return;
    }
    QPointer<ServerSharingSettings> self(this);
    app::AlertRequest alert;
    alert.message = "Remover este servidor vinculado?";
    alert.informativeText = "O vínculo deixa de aparecer para quem acessa este servidor. O servidor de "
                            "origem continua funcionando.";
    alert.buttons = {"Remover " + link.name, "Cancelar"};
    const int answer = model_.linkOps.modelDialogs()->runAlert(alert);
    if (self && answer == 0) {
        remove(link);
    }
}

void ServerSharingSettings::revoke(const records::ServerShare& share) {
    startRemoval(Removal::share, share.id);
}

void ServerSharingSettings::remove(const records::LinkedProcessor& link) {
    startRemoval(Removal::peer, link.id);
}

// Shared by both kinds of removal. The request is not sent from here but from removalTask(), after
// the redraw that disables the buttons.
void ServerSharingSettings::startRemoval(Removal kind, const std::string& id) {
    const std::shared_ptr<connection::APIClient> client = model_.link.api.peek();
    if (!client) {
        return;
    }
    // A confirmation answered twice, or a second press, removes once.
    std::optional<app::BusyClaim> held =
        model_.busyOps.claim((kind == Removal::share ? "revoke-" : "unlink-") + id);
    if (!held) {
        return;
    }
    loading_ = true;
    tracker_->refreshNow();
    platform::detach(removalTask(QPointer<ServerSharingSettings>(this), std::move(*held), client, kind, id));
}

QCoro::Task<void> ServerSharingSettings::removalTask(QPointer<ServerSharingSettings> self,
                                                     [[maybe_unused]] app::BusyClaim held,
                                                     std::shared_ptr<connection::APIClient> client,
                                                     Removal kind, std::string id) {
    const platform::Guard current(self, [self, client] { return self->isCurrent(*client); });
    const auto fail = [self](std::exception_ptr failure) { self->fail(std::move(failure)); };
    // Only the chosen branch is evaluated, so one request is made and the id is moved once.
    QCoro::Task<void> removal =
        kind == Removal::share ? client->revokeShare(std::move(id)) : client->removePeer(std::move(id));
    if (!co_await platform::awaitGuarded(std::move(removal), current, fail)) {
        co_return;
    }
    // The removed row is not taken out by hand: both lists are read again. loading_ is still set
    // here, and the reload takes it over, so the buttons are not enabled in between.
    self->reload();
}

// ---- Sheets ---------------------------------------------------------------------------------------

ReadKeySheet* ServerSharingSettings::readKeySheet() const {
    return readKeySheet_;
}

LinkedServerSheet* ServerSharingSettings::linkedServerSheet() const {
    return linkedServerSheet_;
}

// Opens one sheet at a time, and none without a client, since the sheet is built around the one in
// use. open() returns at once; what follows the sheet happens in the finished handler.
void ServerSharingSettings::openReadKeySheet() {
    if (readKeySheet_ || !model_.link.api.peek()) {
        return;
    }
    readKeySheet_ =
        new ReadKeySheet(sheetParts(model_), model_.link.api.peek(), profileName(), clipboard_, this);
    // finished comes for an accepted and for a cancelled sheet alike, so the lists are read again
    // in both cases. The sheet is itself the sender of this signal, so it is deleted later and not
    // inside the handler.
    connect(readKeySheet_, &QDialog::finished, this, [this] {
        readKeySheet_->deleteLater();
        reload();
    });
    readKeySheet_->open();
}

void ServerSharingSettings::openLinkedServerSheet() {
    if (linkedServerSheet_ || !model_.link.api.peek()) {
        return;
    }
    linkedServerSheet_ =
        new LinkedServerSheet(sheetParts(model_), model_.link.api.peek(), profileName(), this);
    connect(linkedServerSheet_, &QDialog::finished, this, [this] {
        linkedServerSheet_->deleteLater();
        reload();
    });
    linkedServerSheet_->open();
}

// ---- Drawing --------------------------------------------------------------------------------------

void ServerSharingSettings::rebuildLinkedRows(const std::vector<records::LinkedProcessor>& links) {
    std::vector<std::string> shown;
    for (const records::LinkedProcessor& link : links) {
        // Everything a row shows or its buttons use belongs in this text; a field left out could
        // change without the row following. Id "a", name "Sala", address "u" and scopes "x" and
        // "y" give the lines "a", "Sala" and "ux,y,".
        shown.push_back(link.id + '\n' + link.name + '\n' + link.url);
        for (const std::string& scope : link.scopes) {
            shown.back() += scope + ',';
        }
    }
    if (shown == linkedShown_) {
        return;
    }
    linkedShown_ = shown;
    // Released before the rows are deleted, since the control whose focus is held may be one of
    // their buttons.
    focusHold_.release(linkedRows_->parentWidget());
    widgets::deleteLayoutItems(linkedRows_);
    // Emptied together with the rows: refresh() goes through these vectors, and a button left in
    // them would be a dangling pointer.
    observeButtons_.clear();
    removeButtons_.clear();
    for (const records::LinkedProcessor& link : links) {
        auto* row = new QWidget();
        row->setObjectName(QStringLiteral("linkedRow"));
        auto* column = widgets::stack(row, 4);
        auto* line = new QHBoxLayout();
        line->addWidget(
            textLine(qs(link.name), mediumCallout(), Theme::textPrimary(), nullptr, "linkedName", false));
        line->addWidget(new widgets::Chip(QStringLiteral("Leitura"), Theme::cyan()));
        line->addStretch(1);
        QPushButton* observe = button(QStringLiteral("Observar"), "observeLinked", row);
        // The link is captured by value, because the list passed in belongs to the model and may
        // be replaced while the row still stands.
        connect(observe, &QPushButton::clicked, this,
                [this, link] { model_.linkOps.observeLinkedProcessor(link); });
        QPushButton* remove = button(QStringLiteral("Remover…"), "removeLinked", row);
        makeDestructive(remove);
        connect(remove, &QPushButton::clicked, this, [this, link] { askToRemove(link); });
        line->addWidget(observe);
        line->addWidget(remove);
        column->addLayout(line);
        QLabel* detail = textLine(qs(link.url) + QStringLiteral(" · ") + sharingScopes(link.scopes),
                                  Typography::caption(), Theme::textTertiary(), column, "linkedDetail");
        detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        linkedRows_->addWidget(row);
        observeButtons_.push_back(observe);
        removeButtons_.push_back(remove);
    }
}

// The same comparison for the issued keys. When a reload empties shares_, its redraw takes the
// rows away, and the answer builds them anew even if nothing changed; the held height hides that
// gap.
void ServerSharingSettings::rebuildShareRows() {
    std::vector<std::string> shown;
    for (const records::ServerShare& share : shares_) {
        shown.push_back(share.id + '\n' + share.name);
        for (const std::string& scope : share.scopes) {
            shown.back() += '\n' + scope;
        }
    }
    if (shown == sharesShown_) {
        return;
    }
    sharesShown_ = shown;
    focusHold_.release(shareRows_->parentWidget());
    widgets::deleteLayoutItems(shareRows_);
    revokeButtons_.clear();
    for (const records::ServerShare& share : shares_) {
        auto* row = new QWidget();
        row->setObjectName(QStringLiteral("shareRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* column = new QVBoxLayout();
        column->setSpacing(3);
        textLine(qs(share.name), Typography::body(), Theme::textPrimary(), column, "shareName", false);
        textLine(sharingScopes(share.scopes), Typography::caption(), Theme::textTertiary(), column,
                 "shareScopes");
        line->addLayout(column, 1);
        QPushButton* revoke = button(QStringLiteral("Revogar…"), "revokeShare", row);
        makeDestructive(revoke);
        connect(revoke, &QPushButton::clicked, this, [this, share] { askToRevoke(share); });
        line->addWidget(revoke);
        shareRows_->addWidget(row);
        revokeButtons_.push_back(revoke);
    }
}

// The minimum height keeps the section from shrinking but lets it grow. A heldHeight_ of 0 means
// nothing is held; refresh() puts it back to 0 once loading_ is cleared.
void ServerSharingSettings::holdHeightWhileLoading(int height) {
    heldHeight_ = height;
    setMinimumHeight(height);
}

// Brings each view into line with the present state and can run any number of times. With a
// read-only profile it stops after the note and its button, leaving the hidden controls as they
// were.
void ServerSharingSettings::refresh() {
    const bool readOnly = model_.linkOps.isReadOnly();
    readOnlyView_->setVisible(readOnly);
    managedView_->setVisible(!readOnly);
    const connection::ProcessorProfile profile = model_.linkOps.selectedProfile();
    if (readOnly) {
        // The profile may name a gateway the store does not have; there is then nowhere to go, and
        // the button is hidden.
        const std::optional<connection::ProcessorProfile> gateway =
            profile.gatewayProfileID ? model_.linkOps.processorStore().profile(profile.gatewayProfileID)
                                     : std::nullopt;
        // The value is dropped on purpose: the gateway above was looked up in the store, and this
        // read of the model's profiles ties the redraw to them.
        model_.link.profiles.get();
        manageGateway_->setVisible(gateway.has_value());
        manageGateway_->setText(gateway ? QStringLiteral("Gerenciar vínculos em ") + qs(gateway->name)
                                        : QString());
        return;
    }
    const bool connected = model_.link.connection.get().isConnected();
    const std::shared_ptr<connection::APIClient>& client = model_.link.api.get();
    const bool hasToken = client && client->token();
    const bool manage = canManage();
    const std::optional<QString> shownError = error();

    linkedTitle_->setText(QStringLiteral("Servidores vinculados a ") + qs(profile.name));
    const std::vector<records::LinkedProcessor>& links = model_.link.linkedProcessors.get();
    rebuildLinkedRows(links);
    // Comes after the rebuild, since new buttons start enabled. Observing needs only a connection,
    // while removing needs everything canManage() asks for, the token included.
    for (QPushButton* observe : observeButtons_) {
        focusHold_.setEnabled(observe, !loading_ && connected);
    }
    for (QPushButton* remove : removeButtons_) {
        focusHold_.setEnabled(remove, manage);
    }
    // "None" is said of a list read and not refused; an authorization under way or refused says
    // nothing of it, and the buttons below stay where the pointer is.
    noLinked_->setVisible(listsRead_ && !linkedReadError() && links.empty());
    focusHold_.setEnabled(addLinked_, manage);
    focusHold_.setEnabled(refreshLinks_, !loading_ && connected);
    progress_->setVisible(loading_);

    rebuildShareRows();
    for (QPushButton* revoke : revokeButtons_) {
        focusHold_.setEnabled(revoke, manage);
    }
    focusHold_.setEnabled(createShare_, manage);
    // The block shows without a token, and also with one when there is an error, so another key
    // can be tried. Having a token and no error hides it. The error line sits outside the block
    // and follows the error alone.
    const bool administering = !hasToken || shownError.has_value();
    if (!administering) {
        // Released before the block is hidden, as the focus may be held for its key field or
        // button.
        focusHold_.release(adminBlock_);
    }
    adminBlock_->setVisible(administering);
    // The engine on this computer made its key in its data folder, which its health or its identity
    // names.
    const bool local = profile.isTrustedLocal();
    adminKeyPlace_->setVisible(local);
    if (local) {
        const std::optional<records::Health>& health = model_.link.health.get();
        const std::optional<records::ProcessorIdentity>& identity = model_.link.processor.get();
        // Health is asked first and the identity only when health gives no folder. If neither
        // names one, the sentence is shown without the parentheses.
        std::optional<std::string> folder = health ? health->dataDir : std::nullopt;
        if (!folder && identity) {
            folder = identity->dataDir;
        }
        adminKeyPlace_->setText(
            QStringLiteral("Iniciado sem token, o motor deste computador guarda a chave de administrador no "
                           "arquivo admin.key da sua pasta de dados") +
            (folder ? QStringLiteral(" (") + qs(*folder) + QStringLiteral(")") : QString()) +
            QStringLiteral(", legível só pelo seu usuário."));
    }
    focusHold_.setEnabled(adminKey_, !loading_);
    // Mirrors authorizeAdministration(), which returns without a word when the profile has no
    // valid address; disabled, the button does not invite a press that would do nothing.
    focusHold_.setEnabled(authorize_,
                          !loading_ && !adminKey_->text().isEmpty() && profile.apiBaseURL().has_value());
    errorLine_->setVisible(shownError.has_value());
    errorLine_->setText(shownError.value_or(QString()));
    if (heldHeight_ && !loading_) {
        // Its rows are laid out now, not on the layouts' later turns: the page never sees the
        // section shorter than it is for a moment (and scrolled up to fit it).
        runNestedLayouts(this);
        heldHeight_ = 0;
        // Lifted only after the nested layouts have run, so the section goes from the held height
        // straight to that of its new rows.
        setMinimumHeight(0);
    }
}

} // namespace orvane::settings
