/*
 * Takes a camera source through three steps, for adding or editing: the origin step picks a kind,
 * the connection step probes it, the done step saves it. The draft, the last test outcome, the
 * busy claim of a running test and the save flags are the shared state, and button states, titles
 * and hints are worked out from them when asked for. An outcome carries a fingerprint of
 * generation, kind and connection signature, so editing a field leaves it stored and later checks
 * compare it with the draft. Late answers are dropped through that fingerprint for a test and
 * through a turn number for a save.
 */
#include "camera-wizard/WizardFlow.h"

#include "app-model/BusyOperations.h"
#include "app-model/LinkState.h"
#include "app-model/StationState.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "platform/OperatorPress.h"
#include "records/Formatters.h"
#include "records/Source.h"

#include <QPointer>
#include <cmath>
#include <vector>

namespace orvane::camera_wizard {

namespace {

using app::CameraWizardDraft;

// An empty kind compares unequal to both values, so a draft without a kind gives false and needs
// no check before the call.
bool isAddressKind(const std::optional<WizardSourceKind>& kind) {
    return kind == WizardSourceKind::network || kind == WizardSourceKind::online;
}

std::string trimmed(const std::string& text) {
    return app::CameraWizardRules::trimmed(text);
}

} // namespace

std::optional<WizardFlow::Step> WizardFlow::stepFromRaw(int raw) {
    // Keeps the cast inside the enum: 2 becomes Step::done, while 3 or -1 gives nullopt. The
    // bounds have to follow the values of Step if a step is added.
    if (raw < 0 || raw > 2) {
        return std::nullopt;
    }
    return static_cast<Step>(raw);
}

WizardFlow::WizardFlow(Parts model, std::optional<records::Source> editing, QObject* parent)
    : QObject(parent)
    , model_(model)
    , editing_(editing ? std::make_unique<const records::Source>(std::move(*editing)) : nullptr) {
    // Must be set before watchGeneration(): the callback compares against it, and an unset value
    // would look like a new generation and reset the draft just loaded.
    seenGeneration_ = model_.linkOps.currentGeneration();
    // Stays fixed for the life of the flow, while seenGeneration_ moves on. The difference between
    // the two is how generationChanged() recognises a switch to another processor.
    openedProfileID_ = seenGeneration_.profileID;
    if (editing_) {
        // A source that cannot be turned into a draft starts from a blank one. initialDraft_ is
        // copied from the same value, so connectionChanged() is false at the start in either case.
        draft_ = CameraWizardRules::fromSource(*editing_).value_or(CameraWizardDraft{});
        initialDraft_ = draft_;
        step_ = Step::connection;
    }
    watchGeneration();
}

WizardFlow::~WizardFlow() = default;

void WizardFlow::watchGeneration() {
    // A new client is built at every reconnection and processor switch, together with a new
    // generation: its change is what the flow follows.
    generationWatch_ = new platform::ObservationTracker(
        [this] {
            (void)model_.link.api.get();
            // Runs that bring the same generation stop here. Without the comparison, each of them
            // would throw away what the operator has typed.
            if (model_.linkOps.currentGeneration() != seenGeneration_) {
                // Stored before the call, because generationChanged() reads the profile from
                // seenGeneration_ to tell a reconnection from a processor switch.
                seenGeneration_ = model_.linkOps.currentGeneration();
                generationChanged();
            }
        },
        this);
    generationWatch_->refreshNow();
}

void WizardFlow::generationChanged() {
    outcome_.reset();
    saveError_.reset();
    // A save in flight belongs to the connection before: its answer is not this sheet's any more.
    saving_ = false;
    // Makes the callback in save() drop its answer: a save sent as turn 1 finds the counter at 2
    // and returns before it touches saving_, which may by then belong to a newer save.
    ++saveTurn_;
    // When adding, nothing is carried over: the typed name goes with the rest of the draft and the
    // flow returns to the origin step.
    if (!editing_) {
        step_ = Step::origin;
        draft_ = CameraWizardDraft{};
        notify();
        return;
    }
    if (seenGeneration_.profileID != openedProfileID_) {
        // The edited source belongs to the processor the sheet was opened for: nothing of it may be
        // saved to another one.
        notify();
        emit finished();
        return;
    }
    // Same processor, new generation: the source is read again from the station's list. If it is
    // not there, the copy taken at opening stands in, and saveHold() keeps it from being saved.
    const records::Source source = model_.stationOps.source(editing_->id).value_or(*editing_);
    if (std::optional<CameraWizardDraft> fresh = CameraWizardRules::fromSource(source)) {
        CameraWizardDraft next = *fresh;
        // These three edits survive the reconnection; the other draft fields, typed address and
        // password included, return to the stored source. initialDraft_ takes the stored draft
        // without these edits, so it remains the baseline for comparison.
        next.name = draft_.name;
        next.resumeOnStart = draft_.resumeOnStart;
        next.captureStartUTC = draft_.captureStartUTC;
        initialDraft_ = *fresh;
        draft_ = std::move(next);
    }
    notify();
}

void WizardFlow::notify() {
    emit changed();
}

// Applies the change to a copy, so a write that alters nothing emits no signal. The exception is a
// shown save error: entering the same value with clearsError set still removes the error and
// notifies. The test outcome is not touched here; it is compared with the new draft when next
// consulted.
void WizardFlow::editDraft(const std::function<void(CameraWizardDraft&)>& change, bool clearsError) {
    CameraWizardDraft next = draft_;
    change(next);
    const bool errorCleared = clearsError && saveError_;
    if (next == draft_ && !errorCleared) {
        return;
    }
    draft_ = std::move(next);
    if (clearsError) {
        saveError_.reset();
    }
    notify();
}

void WizardFlow::setSaveError(std::optional<std::string> text) {
    // Setting the text already shown emits nothing, so a listener that sets the same text again
    // does not start a loop of changed() signals.
    if (saveError_ != text) {
        saveError_ = std::move(text);
        notify();
    }
}

connection::ProcessorProfile WizardFlow::profile() const {
    (void)model_.link.selectedProfileID.get();
    (void)model_.link.profiles.get();
    return model_.linkOps.selectedProfile();
}

std::string WizardFlow::composedAddress() const {
    // The result can contain the typed password. It goes to the probe as it is, whereas
    // connectionSummary() masks it before it is displayed.
    return app::CameraWizardRules::composedURL(draft_.url, draft_.password);
}

std::optional<std::string> WizardFlow::connectionProblem() const {
    // Problems found by the shared rules win over the password check below. That check applies
    // only to an edit with a changed connection, so an untouched edit is not asked for its
    // password.
    if (std::optional<std::string> problem =
            CameraWizardRules::connectionProblem(draft_, profile(), composedAddress())) {
        return problem;
    }
    // The engine never gives a stored password back: a changed address that names its user
    // needs the password typed again. An address without any user needs none.
    if (editing_ && connectionChanged() && isAddressKind(draft_.kind) &&
        CameraWizardRules::userWithoutPassword(composedAddress())) {
        return "O endereço mudou; digite a senha dele (o motor não mostra a atual, e sem ela o teste não "
               "passa).";
    }
    return std::nullopt;
}

bool WizardFlow::connectionChanged() const {
    // Without a baseline the connection counts as changed, which is why a new camera cannot take
    // the paths that skip the test.
    if (!editing_ || !initialDraft_) {
        return true;
    }
    // Compares signatures and not whole drafts, so a difference that the signature does not cover
    // leaves the connection unchanged.
    return CameraWizardRules::connectionSignature(draft_) !=
           CameraWizardRules::connectionSignature(*initialDraft_);
}

bool WizardFlow::testMatchesConnection() const {
    (void)model_.link.api.get();
    // The generation and the draft are read at the moment of the call, so an outcome kept from
    // before an edit or a reconnection is judged against the present connection.
    return CameraWizardRules::testMatchesConnection(outcome_, draft_, model_.linkOps.currentGeneration());
}

bool WizardFlow::testIsValid() const {
    (void)model_.link.api.get();
    return CameraWizardRules::testIsValid(outcome_, draft_, model_.linkOps.currentGeneration());
}

std::optional<std::string> WizardFlow::saveHold() const {
    // Looked up at each call, so a source that disappears while the sheet is open starts holding
    // the save at once. Adding has no source to look up and is not held.
    if (editing_ && !model_.stationOps.source(editing_->id)) {
        (void)model_.station.sources.get();
        return "Esta câmera não está mais na lista do processador em uso. Feche e abra a edição de novo.";
    }
    (void)model_.station.sources.get();
    return std::nullopt;
}

bool WizardFlow::canSave() const {
    // The name is trimmed first, so one made only of spaces counts as missing. A save in flight
    // also answers false, which stops a second one from starting.
    if (saving_ || trimmed(draft_.name).empty()) {
        return false;
    }
    if (saveHold()) {
        return false;
    }
    // An edit that leaves the connection alone, such as a rename, needs no test. Any other save
    // goes on to the rules below, which weigh the last outcome.
    if (editing_ && !connectionChanged()) {
        return true;
    }
    (void)model_.link.api.get();
    return CameraWizardRules::canSave(outcome_, draft_, model_.linkOps.currentGeneration());
}

std::optional<std::string> WizardFlow::currentAddressText() const {
    if (!editing_ || !draft_.kind) {
        return std::nullopt;
    }
    // The draft's kind picks the field, but the value comes from the stored source, so this shows
    // the address in use and not the one being typed.
    switch (*draft_.kind) {
    case WizardSourceKind::network:
    case WizardSourceKind::online:
        // The engine masks its own addresses; masked again in case one still holds a password.
        if (!editing_->urlMasked) {
            return std::nullopt;
        }
        return CameraWizardRules::maskCredentials(*editing_->urlMasked);
    case WizardSourceKind::usb:
        if (!editing_->device) {
            return std::nullopt;
        }
        return editing_->device->displayName();
    case WizardSourceKind::file:
        return editing_->path;
    }
    return std::nullopt;
}

std::string WizardFlow::connectionSummary() const {
    if (!draft_.kind) {
        return "—";
    }
    switch (*draft_.kind) {
    case WizardSourceKind::usb:
        // Falls back from the device's name to its ID, then to a dash, so a camera without a known
        // name can still be told apart.
        return draft_.deviceName.value_or(draft_.deviceID.value_or("—"));
    case WizardSourceKind::network:
    case WizardSourceKind::online:
        // While editing, an empty address field shows the stored address in its masked form in
        // place of an empty summary.
        if (editing_ && trimmed(draft_.url).empty()) {
            return currentAddressText().value_or("—");
        }
        return CameraWizardRules::maskCredentials(composedAddress());
    case WizardSourceKind::file:
        return draft_.path;
    }
    return "—";
}

bool WizardFlow::primaryEnabled() const {
    switch (step_) {
    case Step::origin:
        return draft_.kind.has_value();
    case Step::connection:
        // A test needs a connected processor, a draft without problems and no other test of this
        // flow in progress. The running test is checked first, so the problem is not worked out
        // while one is out.
        return !testing() && !connectionProblem() && model_.link.connection.get().isConnected();
    case Step::done:
        return canSave();
    }
    return false;
}

std::string WizardFlow::primaryTitle() const {
    switch (step_) {
    case Step::origin:
        return "Continuar";
    case Step::connection:
        return testing() ? "Testando…" : "Testar conexão";
    case Step::done:
        if (saving_) {
            return "Salvando…";
        }
        return editing_ ? "Salvar alterações" : "Salvar câmera";
    }
    return {};
}

std::optional<std::string> WizardFlow::primaryHelp() const {
    switch (step_) {
    case Step::origin:
        return std::nullopt;
    case Step::connection:
        // The problem that disables the button is also its help text, so the operator reads why it
        // cannot be pressed.
        return connectionProblem().value_or("Pede ao processador que abra a fonte e leia um quadro.");
    case Step::done:
        if (canSave()) {
            return std::string(editing_ ? "Atualiza o cadastro em " : "Cadastra a fonte em ") +
                   profile().name + ". Não inicia a captura.";
        }
        // Comes before the hints about name and test, because supplying either would not lift the
        // hold.
        if (std::optional<std::string> hold = saveHold()) {
            return hold;
        }
        // Says what is missing: the name, the test, or both.
        const bool named = !trimmed(draft_.name).empty();
        // Mirrors the two ways past the test in canSave(): an edit with its connection unchanged,
        // or a valid test. The two need to stay in step, or the hint would ask for something
        // saving does not require.
        const bool tested = (editing_ && !connectionChanged()) || testIsValid();
        if (saving_ || (named && tested)) {
            return std::nullopt;
        }
        if (tested) {
            return "Dê um nome à câmera para salvar.";
        }
        if (named) {
            return "Um teste aprovado para esta conexão é necessário para salvar.";
        }
        return "Um teste aprovado para esta conexão e um nome são necessários.";
    }
    return std::nullopt;
}

void WizardFlow::pressPrimary() {
    // Checked again here and not left to the button, so a direct call obeys the same conditions.
    if (!primaryEnabled()) {
        return;
    }
    // The primary button takes the next step's role in its place as a step ends ("Testar conexão"
    // becomes "Salvar câmera"): the second click of a double click that ended a step presses nothing.
    platform::IntentLedger& presses = platform::IntentLedger::of(this);
    if (presses.repeats("primary")) {
        return;
    }
    // Recorded only when the press is about to act. The three steps share the key "primary", which
    // lets a click on the next step be recognised as a repeat of the one before.
    presses.started("primary");
    switch (step_) {
    case Step::origin:
        proceed();
        break;
    case Step::connection:
        runTest();
        break;
    case Step::done:
        save();
        break;
    }
}

void WizardFlow::select(WizardSourceKind kind) {
    // Another kind starts a new draft that keeps only the name: going from network to USB drops
    // the address, the password and the old outcome. Choosing the same kind again keeps them all.
    if (draft_.kind != kind) {
        CameraWizardDraft next;
        next.kind = kind;
        next.name = draft_.name;
        draft_ = std::move(next);
        outcome_.reset();
    }
    // Outside the check above, so choosing USB again asks for the camera list again.
    if (kind == WizardSourceKind::usb) {
        platform::detach(model_.stationOps.loadCameras());
    }
    notify();
}

void WizardFlow::proceed() {
    if (step_ == Step::origin && draft_.kind) {
        step_ = Step::connection;
        notify();
    } else if (step_ == Step::connection && editing_ && !connectionChanged()) {
        // An edit that keeps its connection saves without a new test (a password-protected stream
        // could not pass one without its password typed again).
        step_ = Step::done;
        notify();
    }
}

// Matches the second branch of proceed(), with a chosen kind required as well. A change to one
// condition belongs in the other.
bool WizardFlow::canSkipTest() const {
    return step_ == Step::connection && editing_ && !connectionChanged() && draft_.kind.has_value();
}

void WizardFlow::back() {
    // The draft and the outcome are kept. When adding, the way forward from the connection step is
    // a new test, since proceed() leaves that step only for an edit with an unchanged connection.
    if (step_ == Step::connection) {
        step_ = Step::origin;
    } else if (step_ == Step::done) {
        step_ = Step::connection;
    }
    notify();
}

void WizardFlow::runTest() {
    // testBody() dereferences the kind without checking it, so this test has to come first.
    if (!draft_.kind) {
        return;
    }
    platform::detach(testBody());
}

QCoro::Task<void> WizardFlow::testBody() {
    // The kind, password place and fingerprint are copied before the coroutine suspends, so the
    // answer is described by what was sent and not by what the draft holds when it arrives.
    const WizardSourceKind kind = *draft_.kind;
    const PasswordPlace password = passwordPlace(draft_);
    const WizardFingerprint fingerprint{model_.linkOps.currentGeneration(), kind,
                                        CameraWizardRules::connectionSignature(draft_)};
    // One test at a time: a repeat while one is out sends nothing.
    std::optional<app::BusyClaim> claim = model_.busyOps.claim("sourceprobe");
    if (!claim) {
        co_return;
    }
    // Holding the claim in the member is what makes testing() true, so it is stored before
    // notify() lets listeners read it.
    testClaim_ = std::move(claim);
    saveError_.reset();
    notify();

    // The answer counts only while the flow lives and the connection it tested is still the one in
    // the draft, on the same processor.
    const platform::Guard current(this, [this, fingerprint] {
        // The kind is checked before it is dereferenced: generationChanged() can replace the draft
        // with a blank one while the probe is out.
        return draft_.kind &&
               WizardFingerprint{model_.linkOps.currentGeneration(), *draft_.kind,
                                 CameraWizardRules::connectionSignature(draft_)} == fingerprint;
    });
    std::optional<QCoro::Task<std::optional<records::ProbeResult>>> probe;
    switch (kind) {
    case WizardSourceKind::usb:
        probe.emplace(
            model_.stationOps.probeCamera(draft_.deviceID.value_or(std::string()), draft_.cameraOptions()));
        break;
    case WizardSourceKind::network:
    case WizardSourceKind::online: {
        boost::json::object body;
        body[std::string_view("url")] = composedAddress();
        probe.emplace(model_.stationOps.probeSource(std::move(body)));
    } break;
    case WizardSourceKind::file: {
        boost::json::object body;
        body[std::string_view("path")] = trimmed(draft_.path);
        probe.emplace(model_.stationOps.probeSource(std::move(body)));
    } break;
    }
    const platform::Guarded<std::optional<records::ProbeResult>> answered =
        co_await platform::awaitGuarded(std::move(*probe), current);
    // Has to come before any use of a member: once the flow is gone there is no testClaim_ to
    // reset and nothing to notify.
    if (answered.gone()) {
        co_return;
    }
    // Stale, or a failure the probe did not turn into an answer (it goes to the log): the key must not
    // outlive the test either way.
    testClaim_.reset();
    // A stale answer skips this block, leaving outcome and step alone, but still reaches notify()
    // below so that the button stops showing a running test.
    if (answered) {
        const std::optional<records::ProbeResult>& answer = *answered;
        if (!answer) {
            outcome_ = WizardTestOutcome{fingerprint, false, "O teste não foi enviado ao processador.",
                                         std::nullopt};
        } else {
            // An answer that does not say whether it succeeded counts as a failure.
            const bool passed = answer->ok.value_or(false);
            std::optional<std::string> detail;
            if (answer->code) {
                detail = std::string("código: ") + *answer->code;
            }
            outcome_ = WizardTestOutcome{fingerprint, passed, summaryFor(*answer, kind, password),
                                         std::move(detail)};
            // Only a passed test moves on. A failed one stays on the connection step, with its
            // outcome stored for display.
            if (passed) {
                step_ = Step::done;
            }
        }
    }
    notify();
}

void WizardFlow::save() {
    if (!canSave()) {
        return;
    }
    saving_ = true;
    saveError_.reset();
    notify();
    QPointer<WizardFlow> self(this);
    const std::uint64_t turn = ++saveTurn_;
    auto answered = [self, turn](std::optional<std::string> failure) {
        // The pointer is tested first because reading saveTurn_ needs a living flow. It turns null
        // when the flow is destroyed.
        if (!self || self->saveTurn_ != turn) {
            return;
        }
        self->saving_ = false;
        // An empty value means success. On failure the step and the draft are kept, so the
        // operator can correct and save again.
        if (failure) {
            self->saveError_ = std::move(failure);
            self->notify();
            return;
        }
        self->notify();
        // Emitted last, since a listener may close the sheet in response and nothing after it
        // touches the flow.
        emit self->finished();
    };
    if (editing_) {
        model_.stationOps.updateSource(editing_->id, draft_, connectionChanged(), answered);
    } else {
        model_.stationOps.addSource(draft_, answered);
    }
}

WizardFlow::PasswordPlace WizardFlow::passwordPlace(const CameraWizardDraft& draft) {
    // A password inside the address is the one that reaches the camera; the field's goes in only
    // where the address holds none.
    if (app::CameraWizardRules::composedCarriesPassword(draft.url)) {
        return PasswordPlace::address;
    }
    return draft.password.empty() ? PasswordPlace::none : PasswordPlace::field;
}

std::string WizardFlow::summaryFor(const records::ProbeResult& result, WizardSourceKind kind,
                                   PasswordPlace password) {
    // Only values the probe reported are listed. With width 1920, height 1080, codec "h264" and no
    // frame rate, the details read "1920×1080 · h264".
    if (result.ok.value_or(false)) {
        std::vector<std::string> parts;
        if (result.width && result.height) {
            parts.push_back(std::to_string(*result.width) + "\u00D7" + std::to_string(*result.height));
        }
        if (result.fps && *result.fps > 0) {
            parts.push_back(records::Formatters::measure(result.fps, 1, " fps"));
        }
        if (result.codec && !result.codec->empty()) {
            parts.push_back(*result.codec);
        }
        if (kind == WizardSourceKind::file && result.durationS && *result.durationS > 0) {
            parts.push_back(records::Formatters::measure(result.durationS, 1, " s"));
        }
        std::string details;
        for (const std::string& part : parts) {
            details += (details.empty() ? "" : " \u00B7 ") + part;
        }
        // A passed probe that reported no usable measurement still gets a complete sentence.
        if (details.empty()) {
            details = "imagem lida";
        }
        std::string text = "O processador abriu a fonte e leu um quadro: " + details + ".";
        if (result.message) {
            text += " " + *result.message;
        }
        return text;
    }
    std::string text = result.message.value_or("O processador não conseguiu abrir a fonte.");
    // Only network cameras get this checklist; for the other kinds the message stands alone.
    if (kind == WizardSourceKind::network) {
        text +=
            " O motor não distingue senha errada, caminho errado e câmera inacessível. Verifique: o caminho "
            "(/stream1, /stream2); o usuário e a senha da conta da própria câmera; ";
        // Only a password written into the address is the operator's to encode: the one typed in
        // "Senha" is encoded on its way in, and encoded by hand it would reach the camera changed.
        switch (password) {
        case PasswordPlace::address:
            text +=
                "se a senha tiver @ : / ? # ou espaço, escreva-a codificada (@ vira %40, : vira %3A, / vira "
                "%2F); ";
            break;
        case PasswordPlace::field:
            text += "a senha no campo \u201CSenha\u201D vai como foi digitada, sem codificar; ";
            break;
        case PasswordPlace::none:
            break;
        }
        text += "e se a máquina do motor alcança a câmera nessa rede.";
    }
    return text;
}

std::string WizardFlow::kindTitle(const std::optional<WizardSourceKind>& kind) {
    if (!kind) {
        return "—";
    }
    switch (*kind) {
    case WizardSourceKind::usb:
        return "USB";
    case WizardSourceKind::network:
        return "Rede / Wi-Fi";
    case WizardSourceKind::online:
        return "Link de vídeo";
    case WizardSourceKind::file:
        return "Arquivo";
    }
    return "—";
}

} // namespace orvane::camera_wizard
