/*
 * Builds a form with two independently saved parts, the AI provider and the public-context
 * consents, plus a read-out of the provider's state. Bindings tie each control to a field of a
 * record, so loading fills the controls and `patch()` turns them back into what is sent. `refresh`
 * compares the model's values with the copies last seen and reloads a part only when its value
 * changed. A gate per part ties its loaded values to the current connection generation, and a save
 * goes out only while that gate is open. Saves leave through `settingsOps`, and their outcome is
 * picked up in a later `refresh`, which then decides whether typed edits survive the reload.
 */
#include "settings/IntelligenceSettings.h"

#include "app-model/BusyState.h"
#include "app-model/LinkState.h"
#include "app-model/SettingsState.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/Formatters.h"
#include "records/SettingsPatch.h"
#include "settings/NumberRules.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsTexts.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/ProminentButton.h"
#include "widgets/StatusDot.h"
#include "widgets/Typography.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace orvane::settings {

using presentation::Labels;
using presentation::Theme;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

// Builds a line edit and places it in a titled row through `controlRow`. The object name is read
// as Latin-1, so `name` must stay within that range. The minimum width matches that of the API key
// field, which is built by hand because its echo mode and row label need separate handling.
QLineEdit* textField(const QString& title, QVBoxLayout* into, const char* name) {
    auto* field = new QLineEdit();
    field->setObjectName(QString::fromLatin1(name));
    field->setMinimumWidth(260);
    controlRow(title, field, into);
    return field;
}

} // namespace

// The order matters at both ends. The bindings store pointers to controls made here, and
// `updateDependents` and `refresh` dereference members assigned along the way, so those run only
// once the form is complete. A control added later must be created before the closing calls.
IntelligenceSettings::IntelligenceSettings(Parts model, QWidget* parent)
    : EngineSettingsTab(model.busyKeys, parent)
    , model_(model) {
    FormPage* page = FormPage::filling(this);

    QVBoxLayout* provider =
        page->section(QStringLiteral("Provedor de IA (opcional)"), "providerSection").column;
    auto* kind = new QComboBox();
    kind->setObjectName("kind");
    controlRow(QStringLiteral("Tipo"), kind, provider);
    using records::ProviderConfig;
    using records::PublicContextSettings;
    // Each choice pairs the text shown with the string stored in `ProviderConfig::kind`. The last
    // argument is the value the form starts with until a configuration is loaded.
    provider_.add(std::make_unique<ComboBinding<std::string>>(
                      kind,
                      std::vector<ComboBinding<std::string>::Choice>{
                          {QStringLiteral("Ollama (local/LAN)"), "ollama"},
                          {QStringLiteral("Endpoint compatível (OpenAI)"), "openai_compatible"}},
                      "ollama"),
                  &ProviderConfig::kind);
    provider_.add(std::make_unique<LineEditBinding>(
                      textField(QStringLiteral("URL base"), provider, "baseURL"), "http://127.0.0.1:11434"),
                  &ProviderConfig::baseUrl);
    provider_.add(std::make_unique<LineEditBinding>(
                      textField(QStringLiteral("Modelo"), provider, "modelName"), "qwen3.5:4b"),
                  &ProviderConfig::model);
    auto* key = new QLineEdit();
    key->setObjectName("apiKey");
    key->setEchoMode(QLineEdit::Password);
    key->setMinimumWidth(260);
    // The row is made with an empty title and its label is kept, because `refresh` rewrites it
    // depending on whether the engine reports a masked key.
    apiKeyLabel_ = controlRow(QString(), key, provider).label;
    apiKeyLabel_->setObjectName("apiKeyLabel");
    // The key is never read back from the engine, and is sent only when one was typed.
    apiKey_ = provider_.addWith<LineEditBinding>(std::make_unique<LineEditBinding>(key, ""), nullptr,
                                                 [](const LineEditBinding& field, ProviderConfig& config) {
                                                     if (!field.value().empty()) {
                                                         config.apiKey = field.value();
                                                     }
                                                 });
    auto* timeout = new NumberField(3);
    timeout->setObjectName("timeout");
    timeout->setRule(NumberRules::providerTimeoutProblem);
    controlRow(QStringLiteral("Tempo limite (s)"), timeout, provider);
    // Starts at 120 seconds, the unit the row's title gives; the loaded configuration replaces it.
    provider_.add(std::make_unique<DoubleSpinBinding>(timeout, 120), &ProviderConfig::timeoutS);
    external_ = provider_.add(
        std::make_unique<CheckBinding>(
            toggle(QStringLiteral("Permitir transmissão externa de evidências"), provider, "external"),
            false),
        &ProviderConfig::externalTransmissionAllowed);
    // The lock row's text is computed from this box as it stands, not from the saved
    // configuration, so ticking it has to refresh the status part at once.
    external_->changed = [this] { refreshNow(); };
    caption(QStringLiteral(
                "Desligado por padrão: nada sai deste computador. Sem provedor, a análise determinística "
                "continua funcionando. A IA nunca altera medições."),
            provider);
    auto* buttons = new QHBoxLayout();
    saveProvider_ = new QPushButton(QStringLiteral("Salvar provedor"));
    saveProvider_->setObjectName("saveProvider");
    widgets::makeProminent(saveProvider_);
    connect(saveProvider_, &QPushButton::clicked, this, [this] { saveProvider(); });
    testProvider_ = new QPushButton(QStringLiteral("Testar provedor"));
    testProvider_->setObjectName("testProvider");
    // The call takes no configuration, so what is typed in the form is not passed along with the
    // test.
    connect(testProvider_, &QPushButton::clicked, this, [this] { model_.settingsOps.testProvider(); });
    auto* spinner = new widgets::ActivitySpinner();
    spinner->setObjectName("testingIndicator");
    testing_ = spinner;
    buttons->addWidget(saveProvider_);
    buttons->addWidget(testProvider_);
    buttons->addWidget(spinner);
    // The key must be the same string that `saveProvider` gives to `beginSave` and `refresh` gives
    // to `followOwnSave`; the context part uses "settings" in the same way.
    buttons->addWidget(savingIndicator("provider"));
    buttons->addStretch(1);
    provider->addLayout(buttons);

    QVBoxLayout* status = page->section(QStringLiteral("Estado do provedor"), "statusSection").column;
    statusRows_ = status;
    auto* stateRow = new QHBoxLayout();
    // The colour is left invalid here because `refreshStatus` sets it from the provider's state.
    auto* dot = new widgets::StatusDot(QColor(), 8);
    statusDot_ = dot;
    statusText_ = new QLabel();
    statusText_->setObjectName("providerState");
    // Plain text keeps Qt from reading markup into the state's text.
    statusText_->setTextFormat(Qt::PlainText);
    stateRow->addWidget(dot);
    stateRow->addWidget(statusText_, 1);
    status->addLayout(stateRow);
    statusMessage_ = caption(QString(), Theme::textSecondary(), status, "providerMessage");
    statusMessage_->setFont(Typography::callout());
    models_ = labeledValue(QStringLiteral("Modelos disponíveis"), status, "providerModels");
    capabilities_ = labeledValue(QStringLiteral("Capacidades"), status, "capabilities");
    execution_ = labeledValue(QStringLiteral("Execução"), status, "execution");
    // Only the row and its text label are kept: `refreshStatus` shows or hides the row and fills
    // in the text. The image note below has fixed text, so its row alone is enough.
    const SymbolRow lock =
        symbolRow("lock.shield"_sym, QString(), Theme::orange(), Typography::caption(), status, "remoteLock");
    lockRow_ = lock.row;
    lockText_ = lock.text;
    noImageRow_ =
        symbolRow("eye.slash"_sym,
                  QStringLiteral("Análise de imagem indisponível: apenas evidências medidas em texto"),
                  Theme::textSecondary(), Typography::caption(), status, "noImage")
            .row;
    checkedAt_ = labeledValue(QStringLiteral("Verificado em"), status, "checkedAt");
    unavailable_ =
        caption(QStringLiteral("Ollama parece não estar em execução. Isso não afeta a captura nem a "
                               "detecção."),
                Theme::orange(), status, "providerUnavailable");
    modelMissing_ =
        caption(QStringLiteral("O modelo configurado não está instalado no provedor. Nenhum download é "
                               "feito automaticamente."),
                Theme::orange(), status, "modelMissing");

    QVBoxLayout* context =
        page->section(QStringLiteral("Contexto público (satélites, ADS-B)"), "contextSection").column;
    // Settings without the public-context section: the consents shown are this tab's own, saved as
    // shown.
    absentNote_ = caption(QString(), Theme::orange(), context, "absentNote");
    absentNote_->hide();
    // Adds a box for one optional flag inside the settings' public-context section, reached in two
    // steps: the section, then the member. `initial` is what the box shows until a loaded value
    // replaces it. The references it captures are locals, so it must not outlive the constructor.
    const auto consent = [&](const QString& title, const char* name, bool initial,
                             std::optional<bool> PublicContextSettings::*member) {
        return context_.add(std::make_unique<CheckBinding>(toggle(title, context, name), initial),
                            sections::publicContext, member);
    };
    ctxEnabled_ = consent(QStringLiteral("Ativar consultas de contexto público"), "ctxEnabled", false,
                          &PublicContextSettings::enabled);
    adsb_ =
        consent(QStringLiteral("ADS-B (aeronaves, ") + QString::fromLatin1(adsbHost) + QStringLiteral(")"),
                "adsb", false, &PublicContextSettings::adsbEnabled);
    sats_ = consent(QStringLiteral("Satélites (CelesTrak, cache local)"), "sats", false,
                    &PublicContextSettings::satellitesEnabled);
    // This consent alone starts ticked. It is still greyed out at first, because the main switch
    // above starts off.
    autoContext_ = consent(QStringLiteral("Correlacionar automaticamente cada evento encerrado"),
                           "autoContext", true, &PublicContextSettings::autoContext);
    shareSite_ = consent(QStringLiteral("Compartilhar coordenadas exatas da estação nas consultas"),
                         "shareSite", false, &PublicContextSettings::shareSiteCoordinates);
    coarseArea_ = consent(QStringLiteral("Consultar ADS-B por área aproximada (célula de 0,5°, ~55 km)"),
                          "coarseArea", false, &PublicContextSettings::shareCoarseArea);
    // These two boxes are the ones whose values decide what `updateDependents` enables, so both
    // have to trigger it.
    ctxEnabled_->changed = [this] { updateDependents(); };
    shareSite_->changed = [this] { updateDependents(); };
    caption(QStringLiteral(
                "O ADS-B é uma consulta sobre um lugar: sem um destes dois consentimentos nenhuma "
                "coordenada sai desta máquina e a consulta nem chega a ser montada. A área aproximada envia "
                "só o centro da célula, nunca a estação. Satélites e estrelas não usam a sua posição em "
                "nenhuma consulta."),
            context);
    caption(QStringLiteral("Correlação exige hora de captura confiável; arquivos sem hora não recebem "
                           "correspondências. Ausência de correspondência não identifica o objeto."),
            context);
    saveContext_ = new QPushButton(QStringLiteral("Salvar contexto público"));
    saveContext_->setObjectName("saveContext");
    connect(saveContext_, &QPushButton::clicked, this, [this] { savePublicContext(); });
    auto* contextButtons = new QHBoxLayout();
    contextButtons->addWidget(saveContext_);
    contextButtons->addWidget(savingIndicator("settings"));
    contextButtons->addWidget(editsNote());
    contextButtons->addStretch(1);
    context->addLayout(contextButtons);
    page->finish();
    provider_.onEdit = [this] { noteEdits(); };
    context_.onEdit = [this] { noteEdits(); };

    updateDependents();
    // Observation starts last because `refresh` uses the widgets and bindings created above.
    observe();
}

IntelligenceSettings::~IntelligenceSettings() = default;

// Spontaneous show events come from the window system, for example when a minimised window is
// restored, and do not count as opening the tab. The read is detached, so the tab appears without
// waiting for it; a configuration that arrives reaches the form through `refresh`.
void IntelligenceSettings::showEvent(QShowEvent* event) {
    EngineSettingsTab::showEvent(event);
    // The provider is saved only once the engine in use reported it: when the read at connect
    // failed, each showing of the tab reads it again.
    if (!event->spontaneous() && model_.link.connection.peek().isConnected() &&
        !providerGate_.loadedFor(model_.linkOps.currentGeneration())) {
        platform::detach(model_.settingsOps.loadProviders());
    }
}

// Loads both parts without comparing them with the last seen copies, unlike `refresh`. With
// `keepEdits` set, what the operator typed is kept.
void IntelligenceSettings::loadFields(bool keepEdits) {
    loadProviderFields(keepEdits);
    loadContextFields(keepEdits);
}

// With no configuration in the model the controls stay as they are and the gate is not marked, so
// the provider cannot be saved. Marking happens only here, after the fields were filled, which
// ties the form's contents to the generation they were loaded under.
void IntelligenceSettings::loadProviderFields(bool keepEdits) {
    if (const std::optional<records::ProviderConfig>& config = model_.settings.providerConfig.peek()) {
        provider_.load(*config, keepEdits);
        providerGate_.markLoaded(model_.linkOps.currentGeneration());
    }
    updateDependents();
}

void IntelligenceSettings::loadContextFields(bool keepEdits) {
    // Read from the engine in use: without its public-context section the consents shown are saved
    // as they are.
    if (const std::optional<records::EngineSettings>& settings = model_.settings.engineSettings.peek()) {
        context_.load(*settings, keepEdits);
        contextGate_.markLoaded(model_.linkOps.currentGeneration());
    }
    // Loading can change the main switch and the exact-coordinates consent, so the enabled state
    // of the boxes that follow them is worked out again.
    updateDependents();
}

bool IntelligenceSettings::hasEdits() const {
    return provider_.edited() || context_.edited();
}

// The API key is part of the result only when the key field is not empty, so call this before that
// field is cleared.
records::ProviderConfig IntelligenceSettings::providerConfig() const {
    return provider_.patch();
}

records::SettingsPatch IntelligenceSettings::publicContextPatch() const {
    return context_.patch();
}

// The gate is checked again here, besides disabling the button, so a click that arrives after the
// connection changed sends nothing. The configuration is built before the key field is emptied;
// the other way round, a newly typed key would be lost from the save. `noteEdits` runs last so
// that it sees the emptied field.
void IntelligenceSettings::saveProvider() {
    if (providerGate_.loadedFor(model_.linkOps.currentGeneration())) {
        model_.settingsOps.saveProvider(providerConfig());
        beginSave("provider");
    }
    // The key never stays in the form after a save, whatever became of it.
    apiKey_->set("");
    noteEdits();
}

void IntelligenceSettings::savePublicContext() {
    if (contextGate_.loadedFor(model_.linkOps.currentGeneration())) {
        model_.settingsOps.saveSettings(publicContextPatch());
        beginSave("settings");
    }
}

// Only the enabled state changes; the ticks stay, so switching the main consent off and on again
// brings back the same choices. The approximate area is offered only while exact coordinates are
// not shared: with the main switch on and `shareSite_` ticked, `on && !true` is false and the box
// is greyed out.
void IntelligenceSettings::updateDependents() {
    const bool on = ctxEnabled_->value();
    for (CheckBinding* binding : {adsb_, sats_, autoContext_, shareSite_}) {
        binding->control()->setEnabled(on);
    }
    coarseArea_->control()->setEnabled(on && !shareSite_->value());
}

// The steps build on each other: the gates are renewed first, then finished saves are noted, then
// changed values are loaded, and only then are notes, labels and buttons derived from the result.
// Reading the gates before the loads would leave the save buttons disabled for values that had
// just arrived.
void IntelligenceSettings::refresh() {
    (void)model_.link.api.get();
    const connection::EndpointGeneration current = model_.linkOps.currentGeneration();
    // Another processor: the form starts over. A new connection to the same one keeps what the
    // operator typed; either waits for the engine's values again.
    const FormGate::Renewal renewal = providerGate_.renew(current);
    contextGate_.renew(current);
    if (renewal == FormGate::Renewal::otherProcessor) {
        provider_.reset();
        context_.reset();
    }
    if (renewal != FormGate::Renewal::none) {
        // Emptying the seen copies forces a load even when the new connection reports identical
        // values. Without it the comparison below would find no difference, the load would be
        // skipped, and the gate, marked only by a load, would stay closed.
        seenSettings_.reset();
        seenProvider_.reset();
    }
    // Once this tab's own save has been answered, the flag is true and the load below gets
    // `keepEdits` false, so the engine's values replace the typed ones. A change from elsewhere
    // gives false and leaves unsaved edits in place.
    const bool providerAnswered = followOwnSave("provider");
    const bool contextAnswered = followOwnSave("settings");
    const std::optional<records::ProviderConfig>& config = model_.settings.providerConfig.get();
    const std::optional<records::EngineSettings>& settings = model_.settings.engineSettings.get();
    // The seen copy is an optional around an optional: empty means nothing was compared yet, while
    // holding an empty value means the absence of a configuration was already handled and need not
    // be handled again.
    if (!seenProvider_ || *seenProvider_ != config) {
        seenProvider_ = config;
        loadProviderFields(!providerAnswered);
    }
    if (!seenSettings_ || *seenSettings_ != settings) {
        seenSettings_ = settings;
        loadContextFields(!contextAnswered);
    }
    // Runs after the loads, since they may have replaced edited values.
    noteEdits();
    // The section counts as absent only when settings were loaded for this connection and lack it.
    // Before that the text is empty and the note stays hidden, so a pending read is not reported
    // as a missing section.
    const QString absent =
        contextGate_.loadedFor(current) && settings
            ? absentSectionsText({{"Contexto público", settings->publicContext.has_value()}},
                                 QStringLiteral("Salvar contexto público"))
            : QString();
    absentNote_->setText(absent);
    absentNote_->setVisible(!absent.isEmpty());
    // The masked key appears only in the label; the field itself is not filled with it, since its
    // contents would be sent as the new key.
    apiKeyLabel_->setText(config && config->apiKeyMasked
                              ? QStringLiteral("Chave de API (atual: ") +
                                    QString::fromStdString(*config->apiKeyMasked) + QStringLiteral(")")
                              : QStringLiteral("Chave de API (se necessária)"));
    const bool connected = model_.link.connection.get().isConnected();
    const bool testing = model_.busyKeys.busy.get().contains("providertest");
    saveProvider_->setEnabled(connected && providerGate_.loadedFor(current));
    // Held back while its test runs, it keeps the operator's place (Qt would hand its focus on).
    focusHold_.setEnabled(testProvider_, connected && !testing);
    testing_->setVisible(testing);
    saveContext_->setEnabled(connected && contextGate_.loadedFor(current));
    refreshStatus();
}

// Works from the last reported status, in which the status itself and the values inside it can
// each be missing. Rows without a value are hidden, or show a fallback text as the check time
// does.
void IntelligenceSettings::refreshStatus() {
    const std::optional<records::ProviderStatus>& status = model_.settings.providerStatus.get();
    const std::optional<std::string> state = status ? status->state : std::nullopt;
    const presentation::StateLabel label = Labels::providerState(state);
    // The member holds a more general type; the cast is valid because the constructor stores a
    // `StatusDot` there, and must change if that widget does.
    static_cast<widgets::StatusDot*>(statusDot_)->setColor(label.color);
    statusText_->setText(QString::fromStdString(label.text));
    const bool hasMessage = status && status->message && !status->message->empty();
    statusMessage_->setVisible(hasMessage);
    statusMessage_->setText(hasMessage ? QString::fromStdString(*status->message) : QString());
    const bool hasModels = status && status->models && !status->models->empty();
    models_->setVisible(hasModels);
    if (hasModels) {
        QStringList names;
        for (const std::string& name : *status->models) {
            names << QString::fromStdString(name);
        }
        // Two models named "a" and "b" are shown as "a, b".
        models_->setValue(names.join(QStringLiteral(", ")));
    }
    const std::optional<records::ProviderCapabilities> caps = status ? status->capabilities : std::nullopt;
    capabilities_->setVisible(caps.has_value());
    execution_->setVisible(caps.has_value());
    // The two comparisons treat an unset flag differently: the lock shows unless `local` is known
    // to be true, while the image note shows only when `vision` is known to be false.
    lockRow_->setVisible(caps && caps->local != true);
    noImageRow_->setVisible(caps && caps->vision == false);
    if (caps) {
        capabilities_->setValue(capabilitiesText(*caps));
        execution_->setValue(executionText(*caps));
        // Uses the box as currently ticked, saved or not, which is why its `changed` handler
        // refreshes.
        lockText_->setText(remoteLockText(external_->value()));
    }
    const std::optional<std::string> checked = status ? status->checkedAt : std::nullopt;
    checkedAt_->setValue(checked ? QString::fromStdString(records::Formatters::utc(*checked))
                                 : QStringLiteral("Nunca"));
    // A missing state equals neither string, so both notes are hidden until a status arrives; as
    // they test the same value, at most one is visible.
    unavailable_->setVisible(state == "unavailable");
    modelMissing_->setVisible(state == "model_missing");
}

} // namespace orvane::settings
