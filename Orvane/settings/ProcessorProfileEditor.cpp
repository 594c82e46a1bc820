/*
 * Builds and runs the sheet that edits one processor profile. Address, consent and token live in a
 * pairing draft, while the name is read straight from its field. An edit to one of the three
 * cancels a running test and updates the draft, from which refresh() redraws warnings, result and
 * buttons. A test copies the draft into a request, calls the engine in a coroutine and returns the
 * answer with that request. Saving writes profile and token to the store, adds the identity after
 * a passed test, then renews the profile list and, for the selected profile, the session.
 */
#include "settings/ProcessorProfileEditor.h"

#include "app-model/LinkState.h"
#include "app-model/NoticesState.h"
#include "connection/APIClient.h"
#include "connection/ProcessorStore.h"
#include "connection/ProcessorStoreError.h"
#include "platform/Async.h"
#include "platform/Clock.h"
#include "platform/OperatorPress.h"
#include "presentation/Theme.h"
#include "settings/ProcessorsTexts.h"
#include "settings/ProcessorsWidgets.h"
#include "settings/SettingsForm.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/Announcement.h"
#include "widgets/PanelModifier.h"
#include "widgets/ProminentButton.h"
#include "widgets/StatusDot.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>
#include <algorithm>
#include <vector>

namespace orvane::settings {

using connection::ProcessorEndpoint;
using connection::ProcessorKind;
using presentation::Theme;
using widgets::qs;
using widgets::Typography;

namespace {

// The sheet's width less the form's margins.
constexpr int formWidth = 560 - 40;

// The height `text` takes in `label` wrapped at `width`; none for no text.
int wrappedHeight(const QLabel* label, const QString& text, int width) {
    if (text.isEmpty()) {
        return 0;
    }
    // The box is far taller than a message needs, so only the width limits the layout and the
    // height that comes back is that of the wrapped lines in the label's own font.
    return QFontMetrics(label->font())
        .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text)
        .height();
}

// The caption is a separate label above the field, so its text is also set as the accessible name;
// the placeholder is only an example and vanishes once something is typed.
QLineEdit* labelledField(const QString& label, const QString& prompt, QVBoxLayout* into, const char* name) {
    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    textLine(label, Typography::caption(), Theme::textSecondary(), column);
    auto* field = new QLineEdit();
    field->setObjectName(QString::fromLatin1(name));
    field->setPlaceholderText(prompt);
    field->setAccessibleName(label);
    column->addWidget(field);
    into->addLayout(column);
    return field;
}

} // namespace

// The draft is built from the member profile_, not from the parameter, which has been moved from
// by then. This relies on profile_ being declared before pairing_ in the class, since members are
// initialised in declaration order.
ProcessorProfileEditor::ProcessorProfileEditor(Parts model, connection::ProcessorProfile profile,
                                               QWidget* parent)
    : QDialog(parent)
    , model_(model)
    , profile_(std::move(profile))
    , pairing_(profile_) {
    setObjectName("profileEditor");
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Perfil do processador"));
    // The width is fixed because wrapped heights are worked out from formWidth, which is 560 less
    // the two side margins of 20, or 520. A change here or to the form's margins has to be made in
    // that constant too.
    setFixedWidth(560);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::background());
    palette.setColor(QPalette::WindowText, Theme::textPrimary());
    palette.setColor(QPalette::Highlight, Theme::cyan());
    setPalette(palette);

    auto* outer = widgets::stack(this, 0);
    auto* formPart = new QWidget(this);
    auto* form = new QVBoxLayout(formPart);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(12);
    outer->addWidget(formPart);

    title_ = textLine(QString(), Typography::systemFont(15, QFont::DemiBold), Theme::textPrimary(), form,
                      "editorTitle");
    localCaption_ =
        textLine(QStringLiteral(
                     "O perfil “Este computador” aponta para o motor local. Mudar o endereço aqui muda para "
                     "onde este aplicativo se conecta; o motor instalado não é alterado."),
                 Typography::caption(), Theme::textTertiary(), form, "localCaption");
    name_ =
        labelledField(QStringLiteral("Nome"), QStringLiteral("Ex.: Servidor do sítio"), form, "nameField");
    // The name is not part of the draft, so typing it neither cancels a test nor drops its result.
    // It only needs refresh() to decide again whether saving is possible.
    connect(name_, &QLineEdit::textEdited, this, [this] { refresh(); });
    address_ = labelledField(QStringLiteral("Endereço (esquema, host e porta)"),
                             QStringLiteral("https://servidor.exemplo.net:8765"), form, "addressField");
    // textEdited fires for the operator's typing but not for setText(), so appear() can fill the
    // fields without its own writes coming back as edits that cancel tests or clear results.
    connect(address_, &QLineEdit::textEdited, this, [this](const QString& text) { editAddress(text); });
    textLine(QStringLiteral(
                 "Prefira HTTPS com certificado válido. Fora deste computador, este aplicativo só aceita "
                 "HTTP em endereço IP privado e com a confirmação abaixo; sem TLS, o token trafega sem "
                 "criptografia."),
             Typography::caption(), Theme::textTertiary(), form);
    // The warning's lines are kept whether or not it shows, so that the controls under it stay
    // where the pointer expects them while the address is typed.
    addressWarning_ = textLine(QString(), Typography::caption(), Theme::orange(), form, "addressWarning");
    // The label is usually taller than its text because of the reserved height, so the text is
    // held at the top, next to the field it speaks about.
    addressWarning_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    allowHTTP_ = new QCheckBox(QStringLiteral("Aceitar HTTP nesta rede privada"));
    allowHTTP_->setObjectName("allowHTTP");
    // clicked, unlike toggled, is not emitted by setChecked(). refresh() sets this box on each
    // pass, and with toggled that write could come back here as if the operator had changed it.
    connect(allowHTTP_, &QCheckBox::clicked, this, [this](bool on) { editConsent(on); });
    form->addWidget(allowHTTP_);

    auto* tokenColumn = new QVBoxLayout();
    tokenColumn->setSpacing(4);
    QLabel* tokenTitle = textLine(QStringLiteral("Token do motor (chaveiro do sistema)"),
                                  Typography::caption(), Theme::textSecondary(), tokenColumn);
    token_ = new QLineEdit();
    token_->setObjectName("tokenField");
    token_->setEchoMode(QLineEdit::Password);
    token_->setPlaceholderText(QStringLiteral("Bearer token"));
    // Read by the title above it, as its neighbours are, not by its placeholder.
    tokenTitle->setBuddy(token_);
    token_->setAccessibleName(tokenTitle->text());
    connect(token_, &QLineEdit::textEdited, this, [this](const QString& text) { editToken(text); });
    tokenColumn->addWidget(token_);
    textLine(
        QStringLiteral("Guardado apenas para este perfil e este endereço. Nunca é enviado a outro destino "
                       "nem seguido em redirecionamento."),
        Typography::caption(), Theme::textTertiary(), tokenColumn);
    form->addLayout(tokenColumn);

    auto* testRow = new QHBoxLayout();
    testRow->setSpacing(10);
    test_ = new QPushButton();
    test_->setObjectName("testButton");
    // Push buttons in a QDialog are auto-default, so Enter would press whichever of them has the
    // focus. Turning that off here and on the other secondary buttons leaves Enter to the save
    // button, the dialog's default.
    test_->setAutoDefault(false);
    test_->setToolTip(
        QStringLiteral("Faz uma chamada autenticada a /api/v1/processor neste endereço e confere a "
                       "identidade do motor."));
    connect(test_, &QPushButton::clicked, this, [this] {
        // A test answered before the second click of a double click is not made again by it.
        platform::IntentLedger& presses = platform::IntentLedger::of(this);
        if (presses.repeats("test")) {
            return;
        }
        presses.started("test");
        runTest();
    });
    testProgress_ = new widgets::ActivitySpinner();
    testProgress_->setObjectName("testProgress");
    testRow->addWidget(test_);
    testRow->addWidget(testProgress_);
    testRow->addStretch(1);
    form->addLayout(testRow);

    resultRow_ = new QWidget();
    resultRow_->setObjectName("resultRow");
    auto* resultLine = new QHBoxLayout(resultRow_);
    resultLine->setContentsMargins(0, 0, 0, 0);
    resultLine->setSpacing(6);
    result_ = textLine(QString(), Typography::caption(), Theme::orange(), nullptr, "testResult");
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The dot stands beside the first line of the text, however many lines follow.
    auto* dotBox = new QWidget();
    dotBox->setObjectName("resultDotBox");
    // The box is one text line high and the 8 pixel dot is centred in it. Aligned to the top of
    // the row, it keeps the dot level with the first line when the result wraps to several.
    dotBox->setFixedSize(8, QFontMetrics(result_->font()).height());
    auto* dotColumn = widgets::stack(dotBox, 0);
    resultDot_ = new widgets::StatusDot(Theme::orange(), 8);
    resultDot_->setObjectName("resultDot");
    dotColumn->addWidget(resultDot_, 0, Qt::AlignCenter);
    resultLine->addWidget(dotBox, 0, Qt::AlignTop);
    resultLine->addWidget(result_, 1);
    form->addWidget(resultRow_);

    auto* mismatch = new QWidget();
    auto* mismatchColumn = widgets::stack(mismatch, 6);
    QFont medium = Typography::callout();
    medium.setWeight(QFont::Medium);
    textLine(QStringLiteral("Outro processador respondeu neste endereço"), medium, Theme::orange(),
             mismatchColumn);
    mismatchText_ =
        textLine(QString(), Typography::caption(), Theme::textSecondary(), mismatchColumn, "mismatchText");
    pairAgain_ = new QPushButton(QStringLiteral("Parear de novo com este motor"));
    pairAgain_->setObjectName("pairAgain");
    pairAgain_->setAutoDefault(false);
    connect(pairAgain_, &QPushButton::clicked, this, [this] { pairAgain(); });
    mismatchColumn->addWidget(pairAgain_, 0, Qt::AlignLeft);
    mismatchPanel_ = widgets::panel(mismatch, 10, false);
    mismatchPanel_->setObjectName("mismatchPanel");
    form->addWidget(mismatchPanel_);
    // Room the sheet has beyond what its lines need stays under them: a line that appears or goes
    // at the bottom moves nothing above it.
    form->addStretch(1);

    auto* divider = new QFrame();
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(Theme::border().name(QColor::HexArgb)));
    outer->addWidget(divider);

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(16, 16, 16, 16);
    cancel_ = new QPushButton(QStringLiteral("Cancelar"));
    cancel_->setObjectName("cancelButton");
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    save_ = new QPushButton(QStringLiteral("Salvar perfil"));
    save_->setObjectName("saveButton");
    widgets::makeProminent(save_);
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    footer->addWidget(cancel_);
    footer->addStretch(1);
    footer->addWidget(save_);
    outer->addLayout(footer);

    // The reserve is measured with the warning label's font, so the label must exist by now.
    // refresh() comes last because it writes to nearly every widget created above, and those
    // pointers have no value before their assignment.
    warningReserve_ = tallestAddressWarning();
    refresh();
}

int ProcessorProfileEditor::tallestAddressWarning() const {
    using Kind = ProcessorEndpoint::Problem::Kind;
    // These are the starting candidates for the reserve. The scheme message is built from the
    // scheme it is given, here a short sample, so a long typed scheme may need more lines;
    // refresh() raises the reserve when that happens.
    std::vector<QString> texts{noTLSWarning(),
                               qs(ProcessorEndpoint::Problem::unsupportedScheme("ftp").message())};
    for (Kind kind : {Kind::empty, Kind::malformed, Kind::missingHost, Kind::userInfoNotAllowed,
                      Kind::pathNotAllowed, Kind::queryNotAllowed, Kind::fragmentNotAllowed, Kind::badPort,
                      Kind::ambiguousNumericHost, Kind::insecurePublicHost, Kind::insecureNotConfirmed}) {
        texts.push_back(qs(ProcessorEndpoint::Problem(kind).message()));
    }
    int tallest = 0;
    // The largest height wins: texts that wrap to 15, 45 and 30 pixels reserve 45.
    for (const QString& text : texts) {
        tallest = std::max(tallest, wrappedHeight(addressWarning_, text, formWidth));
    }
    return tallest;
}

ProcessorProfileEditor::~ProcessorProfileEditor() {
    // The client and the cancel flag are shared with the coroutine, which can outlive the sheet,
    // so the request has to be stopped here explicitly.
    cancelTest();
}

bool ProcessorProfileEditor::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // Nested lines learn their wrapped heights only as their own layouts run: once they have, the
    // sheet takes the height they need (it grows downwards, never shrinks while open).
    if (event->type() == QEvent::LayoutRequest) {
        fitSheetHeight(this);
    }
    return handled;
}

void ProcessorProfileEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show loads the stored values. A sheet that is hidden and shown again keeps
    // what was typed, though its test result is gone, because hideEvent() clears it.
    if (!appeared_) {
        appeared_ = true;
        appear();
    }
}

void ProcessorProfileEditor::appear() {
    name_->setText(qs(profile_.name));
    // The fresh draft replaces the one from the constructor, so the token must be put in
    // afterwards. A profile with no kept token starts with an empty one. The widgets are then
    // filled from the draft, so that both hold the same text before the first edit is compared.
    pairing_ = connection::ProcessorPairingDraft(profile_);
    pairing_.token = model_.linkOps.processorStore().token(profile_).value_or(std::string());
    address_->setText(qs(pairing_.address));
    allowHTTP_->setChecked(pairing_.allowHTTP);
    token_->setText(qs(pairing_.token));
    refresh();
}

void ProcessorProfileEditor::hideEvent(QHideEvent* event) {
    // The test is cancelled before its outcome is cleared, so a late answer cannot put a result
    // back into a hidden sheet. A remote profile shown again therefore has to be tested again
    // before it can be saved.
    cancelTest();
    pairing_.clearOutcome();
    refresh();
    QDialog::hideEvent(event);
}

QString ProcessorProfileEditor::noTLSWarning() {
    return QStringLiteral("Sem TLS: o token e as URLs de câmera trafegam em texto claro nesta rede. Use o "
                          "endereço HTTPS do servidor com certificado válido.");
}

bool ProcessorProfileEditor::isNew() const {
    // The store is asked on each call rather than once at opening, so the title follows the store
    // if the profile is saved while the sheet stays open.
    return !model_.linkOps.processorStore().profile(profile_.id).has_value();
}

std::optional<ProcessorEndpoint> ProcessorProfileEditor::endpoint() const {
    // Whether an address parses depends on the consent as well as on the text: plain HTTP to a
    // private IP address gives no endpoint until the box is ticked. Empty or malformed text gives
    // none either.
    return ProcessorEndpoint::parse(pairing_.address, pairing_.allowHTTP).value();
}

bool ProcessorProfileEditor::canSave() const {
    // Any profile needs a usable address and a name that is more than blanks. A remote one also
    // needs a passed test, and since edits to address, consent or token drop the result, a pass
    // cannot vouch for values typed later. A local profile can be saved untested.
    if (!endpoint() || trimmed(name_->text().toStdString()).empty()) {
        return false;
    }
    return profile_.kind != ProcessorKind::remote || pairing_.resultOK;
}

QString ProcessorProfileEditor::saveHelp() const {
    // The tooltip is chosen from the same conditions that canSave() checks. A condition added to
    // one must be added to the other, or the button would be disabled without the matching
    // explanation.
    return profileSaveHelp(endpoint().has_value(), !trimmed(name_->text().toStdString()).empty(),
                           profile_.kind == ProcessorKind::remote, pairing_.resultOK);
}

void ProcessorProfileEditor::cancelTest() {
    // The flag is raised before the client is told to cancel, so that the coroutine already finds
    // itself unwanted when its call ends because of the cancellation. The coroutine holds its own
    // references, so dropping these is enough. With no test running this does nothing, and callers
    // need not check first.
    if (testCancelled_) {
        *testCancelled_ = true;
        testCancelled_.reset();
    }
    if (testClient_) {
        testClient_->cancelAll();
        testClient_.reset();
    }
}

void ProcessorProfileEditor::editAddress(const QString& text) {
    const std::string typed = text.toStdString();
    // Text equal to the draft's is no change, so a running test and its result are kept.
    if (typed == pairing_.address) {
        return;
    }
    cancelTest();
    // Setting the address can change the draft's token as well, which is why the token field is
    // compared with the draft afterwards and rewritten only if they differ.
    pairing_.setAddress(typed);
    // A token typed for one server never follows the address to another.
    if (token_->text().toStdString() != pairing_.token) {
        token_->setText(qs(pairing_.token));
    }
    refresh();
}

void ProcessorProfileEditor::editConsent(bool allow) {
    if (allow == pairing_.allowHTTP) {
        return;
    }
    // Consent decides whether an HTTP address is accepted at all, so a result obtained under the
    // other choice no longer counts and a remote profile must be tested again.
    cancelTest();
    pairing_.allowHTTP = allow;
    pairing_.clearOutcome();
    refresh();
}

void ProcessorProfileEditor::editToken(const QString& text) {
    const std::string typed = text.toStdString();
    if (typed == pairing_.token) {
        return;
    }
    // A pass belongs to the token it was made with. Without this cancel, the answer for the old
    // token could arrive after the edit and enable saving the new one.
    cancelTest();
    pairing_.token = typed;
    pairing_.clearOutcome();
    refresh();
}

void ProcessorProfileEditor::runTest() {
    cancelTest();
    pairing_.clearOutcome();
    // An address that does not parse ends here, after the old outcome was cleared, and no request
    // is sent.
    const std::optional<ProcessorEndpoint> parsed = endpoint();
    if (!parsed) {
        refresh();
        return;
    }
    // The request is a snapshot of what is being tested, including the identity the profile was
    // paired with. The draft gets it back together with the answer and can match the two through
    // the id stored as the active request.
    connection::ProcessorPairingDraft::Request request{QUuid::createUuid(), *parsed, pairing_.token,
                                                       profile_.confirmedProcessorID};
    pairing_.activeRequest = request.id;
    const std::string origin = parsed->origin();
    // A client of this test alone, with a generation no session of the model ever has.
    testClient_ = std::make_shared<connection::APIClient>(
        QUrl(qs(origin + "/api/v1")),
        request.token.empty() ? std::nullopt : std::optional<std::string>(request.token),
        connection::EndpointGeneration{profile_.id, origin, -1}, false);
    testCancelled_ = std::make_shared<bool>(false);
    refresh();
    platform::detach(testTask(QPointer<ProcessorProfileEditor>(this), testClient_, request, testCancelled_));
}

// The coroutine is static and takes its parameters by value, so they live in its frame across the
// wait. It reaches the sheet only through a QPointer, which turns null if the sheet is destroyed
// meanwhile.
QCoro::Task<void> ProcessorProfileEditor::testTask(QPointer<ProcessorProfileEditor> editor,
                                                   std::shared_ptr<connection::APIClient> client,
                                                   connection::ProcessorPairingDraft::Request request,
                                                   std::shared_ptr<bool> cancelled) {
    // The guard ties the answer to both the sheet and this test's own flag. A second test has a
    // new flag, so cancelling the first leaves the second wanted.
    const platform::Guard wanted(editor, [cancelled] { return !*cancelled; });
    const auto failed = [editor, request](std::exception_ptr failure) {
        editor->pairing_.fail(connectionTestFailure(failure), request);
    };
    const platform::Guarded<records::ProcessorIdentity> identity =
        co_await platform::awaitGuarded(client->processor(), wanted, failed);
    // An unwanted answer ends here without touching the sheet. A failed call goes on: its message
    // was put into the draft by the handler above, and the steps below still have to release the
    // client and redraw.
    if (!identity.answered()) {
        co_return;
    }

    if (identity) {
        editor->pairing_.receive(*identity, request);
    }
    // The members are released only if they still belong to this test. Comparing the flag pointers
    // tells the tests apart, so a newer test's client is not dropped by an older one finishing.
    if (editor->testCancelled_ == cancelled) {
        editor->testCancelled_.reset();
        editor->testClient_.reset();
    }
    editor->refresh();
    // The outcome is said where the operator is: the test button has the focus back, and the line
    // under it is spoken.
    if (editor->pairing_.result) {
        widgets::Announcement::say(editor, qs(*editor->pairing_.result));
    }
}

connection::ProcessorProfile
ProcessorProfileEditor::storeWithToken(const connection::ProcessorProfile& edited,
                                       const std::optional<std::string>& token) {
    connection::ProcessorStore& store = model_.linkOps.processorStore();
    // The stored state is read before anything is written. It chooses the order of the writes
    // below and is also the copy that is put back if the token cannot be stored.
    const std::optional<connection::ProcessorProfile> before = store.profile(edited.id);
    // A changed name at an unchanged origin takes the second path, profile first. A new profile,
    // or one whose port went from 8765 to 8766, takes this one.
    if (!before || before->origin != edited.origin) {
        // A new profile, or one at another address: the token goes first, under an account that no
        // stored profile uses yet, so that a token the store refuses leaves everything as it was.
        store.setToken(token, edited);
        try {
            return store.upsert(edited);
        } catch (...) {
            // The profile kept its old address (its old token could not be removed): the token
            // written for the new one must not stay behind.
            try {
                // Passing no token deletes the one just written. An error from this clean-up is
                // swallowed so that the caller receives the first failure, which the throw below
                // passes on.
                store.setToken(std::nullopt, edited);
            } catch (const std::exception&) {
            }
            throw;
        }
    }
    // The same address: the profile is written first, and written back as it was when its token
    // cannot be.
    connection::ProcessorProfile stored = store.upsert(edited);
    try {
        store.setToken(token, stored);
    } catch (...) {
        // Only the profile needs restoring, since the token write is the step that failed. The
        // profile is known to have existed here, because a new one took the branch above.
        store.upsert(*before);
        throw;
    }
    return stored;
}

QString ProcessorProfileEditor::savedText(const std::string& name) {
    return QStringLiteral("Perfil \u201C") + QString::fromStdString(name) + QStringLiteral("\u201D salvo.");
}

void ProcessorProfileEditor::save() {
    // The check is repeated because save() is public and can be called without the button. It also
    // guarantees that endpoint() has a value when it is dereferenced next.
    if (!canSave()) {
        return;
    }
    const ProcessorEndpoint parsed = *endpoint();
    // Starting from a copy of profile_ keeps its id, kind and earlier pairing; only the three
    // edited values are replaced. profile_ itself stays unchanged, so a failed save leaves the
    // sheet on the profile it had.
    connection::ProcessorProfile edited = profile_;
    edited.name = trimmed(name_->text().toStdString());
    edited.origin = parsed.origin();
    edited.allowsInsecureHTTP = pairing_.allowHTTP;
    // An empty field means no token, and storing none deletes the kept one. Clearing the field and
    // saving is therefore how a token is removed.
    const std::optional<std::string> token =
        pairing_.token.empty() ? std::nullopt : std::optional<std::string>(pairing_.token);
    connection::ProcessorProfile stored;
    try {
        stored = storeWithToken(edited, token);
        // The identity is written only after a passed test that returned an id. An untested local
        // profile keeps the confirmation it had. The profile is read back from the store first, so
        // the second write builds on what was actually stored.
        if (pairing_.resultOK && pairing_.identity && pairing_.identity->id) {
            if (std::optional<connection::ProcessorProfile> confirmed =
                    model_.linkOps.processorStore().profile(stored.id)) {
                confirmed->confirmedProcessorID = pairing_.identity->id;
                confirmed->confirmedName = pairing_.identity->name;
                confirmed->confirmedAt =
                    connection::ProcessorProfile::secondsSinceReferenceDate(platform::Clock::system().now());
                model_.linkOps.processorStore().upsert(*confirmed);
            }
        }
    } catch (const std::exception& failure) {
        // The sheet stays open with the error on the result line. The passed test is dropped too,
        // so a remote profile has to be tested again before another attempt.
        cancelTest();
        pairing_.clearOutcome();
        pairing_.result = failure.what();
        // Only a failed write of the profiles gets the introductory sentence; other errors are
        // shown with their own text.
        if (const auto* store = dynamic_cast<const connection::ProcessorStoreError*>(&failure);
            store && store->kind() == connection::ProcessorStoreError::Kind::saveFailed) {
            pairing_.result = "Não foi possível salvar o perfil: " + store->description() + ".";
        }
        refresh();
        return;
    }
    // Renewing the session can close and destroy this sheet. Whatever is needed afterwards is
    // taken into locals now, and the sheet is accepted only if the pointer shows that it still
    // exists.
    QPointer<ProcessorProfileEditor> self(this);
    // Kept apart from the sheet, which the question below may close.
    app::NoticesOperations& notices = model_.noticesOps;
    const std::string saved = savedText(stored.name).toStdString();
    model_.linkOps.refreshProfiles();
    // Other profiles are only stored and listed; the connection in use is left alone for them.
    if (stored.id == model_.link.selectedProfileID.peek()) {
        // May ask about an open region edit first; the connection follows once that editor closed.
        model_.linkOps.refreshSession();
    }
    // The sheet closes and the tab only changes its row: the operator is told in words (once the
    // connection re-applied above is made again).
    notices.tellOutcome(saved);
    if (self) {
        accept();
    }
}

void ProcessorProfileEditor::pairAgain() {
    std::optional<connection::ProcessorProfile> unpaired;
    try {
        unpaired = model_.linkOps.processorStore().unpair(profile_.id);
    } catch (const std::exception& failure) {
        model_.noticesOps.notify(std::string("Parear de novo: ") + failure.what(),
                                 notices::NoticeLevel::error);
        return;
    }
    // With nothing returned there is no unpaired profile to go on with, so the sheet and its typed
    // values stay as they are.
    if (!unpaired) {
        return;
    }
    cancelTest();
    // The sheet continues with the profile the store returned, so the next test is compared with
    // that pairing and not the old one. The typed address and consent are kept, but the token must
    // be entered again.
    profile_ = *unpaired;
    pairing_.token.clear();
    pairing_.clearOutcome();
    pairing_.result = "Vínculo anterior apagado. Informe o token deste motor e teste de novo.";
    token_->clear();
    model_.linkOps.refreshProfiles();
    refresh();
}

void ProcessorProfileEditor::refresh() {
    const bool remote = profile_.kind == ProcessorKind::remote;
    title_->setText(isNew() ? QStringLiteral("Adicionar servidor") : QStringLiteral("Editar perfil"));
    // The caption concerns the engine on this computer, so it is hidden for remote profiles.
    localCaption_->setVisible(profile_.kind == ProcessorKind::local);

    // One parse serves both the warning and the test button, so they cannot disagree about the
    // address.
    const ProcessorEndpoint::ParseResult parsed =
        ProcessorEndpoint::parse(pairing_.address, pairing_.allowHTTP);
    QString warning;
    // A parse problem takes precedence. An address that parses is warned about only when it is
    // neither HTTPS nor loopback, so HTTP to this computer shows nothing and HTTP to a consented
    // private address shows the TLS warning.
    if (!parsed) {
        warning = qs(parsed.problem().message());
    } else if (parsed->scheme != "https" && !ProcessorEndpoint::isLoopbackHost(parsed->host)) {
        warning = noTLSWarning();
    }
    addressWarning_->setText(warning);
    // Read with the field, as the field's own description.
    address_->setAccessibleDescription(warning);
    // The reserve only grows. If it is 45 and a warning needs 60, it becomes 60 and stays there
    // when the warning goes, so the controls below move at most once for it.
    warningReserve_ = std::max(warningReserve_, wrappedHeight(addressWarning_, warning, formWidth));
    addressWarning_->setMinimumHeight(warningReserve_);
    allowHTTP_->setChecked(pairing_.allowHTTP);

    // An empty identity counts as not paired, so the button then offers pairing to a remote
    // profile.
    const bool paired = profile_.confirmedProcessorID && !profile_.confirmedProcessorID->empty();
    if (pairing_.testing()) {
        test_->setText(QStringLiteral("Testando…"));
    } else if (remote && !paired) {
        test_->setText(QStringLiteral("Testar e parear"));
    } else {
        test_->setText(QStringLiteral("Testar conexão"));
    }
    // Held back while its test runs, it keeps the operator's place (Qt would hand its focus on to
    // "Cancelar") and has it back with the outcome.
    focusHold_.setEnabled(test_, !pairing_.testing() && parsed.ok());
    testProgress_->setVisible(pairing_.testing());

    resultRow_->setVisible(pairing_.result.has_value());
    result_->setText(qs(pairing_.result.value_or(std::string())));
    resultDot_->setColor(pairing_.resultOK ? Theme::green() : Theme::orange());
    setTextColor(result_, pairing_.resultOK ? Theme::textSecondary() : Theme::orange());

    mismatchPanel_->setVisible(pairing_.mismatch.has_value());
    // The explanation is written only when there is a mismatch to read; without one the panel is
    // hidden and its old text does not show.
    if (pairing_.mismatch) {
        mismatchText_->setText(mismatchExplanation(profile_.confirmedProcessorID, *pairing_.mismatch));
    }
    // The form's width less the dot and its gap, and the panel's padding for the panel's text.
    fitWrapped(result_, formWidth - 14);
    // From a form width of 520, the result wraps at 506, because the dot takes 8 and the row's
    // spacing 6, and the mismatch text wraps at 498.
    fitWrapped(mismatchText_, formWidth - 22);
    save_->setEnabled(canSave());
    save_->setToolTip(saveHelp());
    // The height is fitted last, once texts, visibility and wrapped heights are settled; measured
    // earlier, it would miss a row that has just appeared.
    fitSheetHeight(this);
}

} // namespace orvane::settings
