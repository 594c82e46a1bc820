/*
 * Builds the alerts tab once, then brings its widgets into line with the model in refresh, which
 * the base class's tracker runs. This computer's notification and sound choices go to the notices
 * operations on the click, while the engine's choices stay in form_ until save sends them as one
 * patch. gate_ ties the form to an endpoint generation: loadFields marks it loaded, and save does
 * nothing until that has happened for the current one. seen_ holds the settings last compared, so
 * a refresh for another reason does not load the form again.
 */
#include "settings/AlertSettingsView.h"

#include "app-model/CatalogState.h"
#include "app-model/LaunchState.h"
#include "app-model/LinkState.h"
#include "app-model/NoticesState.h"
#include "app-model/SettingsState.h"
#include "notices/EventNotifier.h"
#include "notices/NarratorSpeaker.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/SettingsPatch.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsTexts.h"
#include "widgets/Typography.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace orvane::settings {

using presentation::Theme;
using widgets::Typography;
using namespace widgets::symbol_literals;

// The widgets and form bindings have to exist before observe(), the last call here, because it
// runs refresh at once and refresh uses them. By then the virtual call reaches this class's own
// refresh, which it could not do from the base constructor.
AlertSettingsView::AlertSettingsView(Parts model, QWidget* parent)
    : EngineSettingsTab(model.busyKeys, parent)
    , model_(model) {
    FormPage* page = FormPage::filling(this);

    QVBoxLayout* mac = page->section(QStringLiteral("Neste computador"), "macSection").column;
    notifications_ = new QCheckBox(
        QStringLiteral("Avisar nas notificações da área de trabalho quando um evento gerar clipe"));
    notifications_->setObjectName("notificationsToggle");
    mac->addWidget(notifications_);
    // clicked comes from the operator's action and not from setChecked, so refresh can put the
    // stored preference into the box without writing it back.
    connect(notifications_, &QCheckBox::clicked, this,
            [this](bool on) { model_.noticesOps.setNotificationsEnabled(on); });
    quota_ = caption(QString(), mac, "quotaCaption");
    refused_ = symbolRow("bell.slash"_sym,
                         QStringLiteral(
                             "A área de trabalho não aceitou notificações deste aplicativo. Confira se as "
                             "notificações da área de trabalho estão ativas, senão nenhum aviso aparece."),
                         Theme::orange(), Typography::caption(), mac, "notificationsRefused")
                   .row;
    sound_ = new QCheckBox(QStringLiteral("Tocar som junto com o aviso"));
    sound_->setObjectName("soundToggle");
    mac->addWidget(sound_);
    connect(sound_, &QCheckBox::clicked, this, [this](bool on) { model_.noticesOps.setSound(on); });
    caption(QStringLiteral("Desligado por padrão: nos seis perfis de produção do Orvane o aviso sonoro está "
                           "desligado, ou seja, todos os operadores reais o desligaram."),
            mac);

    QVBoxLayout* capture =
        page->section(QStringLiteral("Enquanto a captura estiver ativa"), "captureSection").column;
    awake_ = labeledValue(QStringLiteral("Suspensão do computador"), capture, "sleepState");
    caption(
        QStringLiteral(
            "Com uma captura ao vivo neste computador, o app impede a suspensão do sistema para a vigilância "
            "não morrer no meio da noite, e libera assim que a captura para. A tela continua "
            "desligando normalmente. Isso consome mais bateria. Fechar a tampa ainda suspende o computador: "
            "nenhum aplicativo pode evitar isso."),
        capture);

    QVBoxLayout* narration = page->section(QStringLiteral("Narrador"), "narratorSection").column;
    // Settings without the alerts section: the choices shown are this tab's own, saved as shown.
    absentNote_ = caption(QString(), Theme::orange(), narration, "absentNote");
    absentNote_->hide();
    auto* narratorPicker = new QComboBox();
    narratorPicker->setObjectName("narrator");
    controlRow(QStringLiteral("Narrador"), narratorPicker, narration);
    narrator_ = form_.add(std::make_unique<ComboBinding<std::string>>(
                              narratorPicker,
                              std::vector<ComboBinding<std::string>::Choice>{
                                  {QStringLiteral("Desligado"), "off"},
                                  {QStringLiteral("Texto"), "text"},
                                  {QStringLiteral("Voz (falada por este computador)"), "voice"}},
                              "text"),
                          sections::alerts, &records::AlertSettings::narrator);
    // The missing-voice note depends on the choice shown, saved or not, and the model knows
    // nothing of an unsaved one; hence the direct refresh. It does not reload the form over the
    // edit while seen_ still equals the settings.
    narrator_->changed = [this] { refreshNow(); };
    caption(QStringLiteral("O motor emite o texto; a voz é sintetizada neste computador pelo espeak-ng. Não "
                           "há voz gerada pelo "
                           "motor."),
            narration);
    noVoice_ =
        caption(QStringLiteral("Nenhuma voz pt-BR instalada neste computador: será usada a voz padrão do "
                               "sistema. Instale uma com o pacote espeak-ng-data."),
                Theme::orange(), narration, "noVoiceNote");
    auto* frequencyPicker = new QComboBox();
    frequencyPicker->setObjectName("frequency");
    // Its choices are sentences: the picker takes a line of its own under its label, wide enough
    // for the longest of them.
    frequencyPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    controlColumn(QStringLiteral("Frequência"), frequencyPicker, narration);
    form_.add(
        std::make_unique<ComboBinding<std::string>>(
            frequencyPicker,
            std::vector<ComboBinding<std::string>::Choice>{
                {QStringLiteral(
                     "Somente mudanças relevantes (detecção e encerramento; sem confirmações de clipe)"),
                 "relevant_change"},
                {QStringLiteral("Cada mensagem (inclui clipe salvo)"), "every_event"}},
            "relevant_change"),
        sections::alerts, &records::AlertSettings::narratorFrequency);
    auto* soundBox =
        new QCheckBox(QStringLiteral("Aviso do motor a cada novo evento (aparece como aviso no app)"));
    soundBox->setObjectName("engineSound");
    narration->addWidget(soundBox);
    form_.add(std::make_unique<CheckBinding>(soundBox, false), sections::alerts,
              &records::AlertSettings::sound);
    caption(QStringLiteral("O narrador descreve eventos reais detectados; nunca inventa atividade."),
            narration);
    lastNarration_ = labeledValue(QStringLiteral("Última narração"), narration, "lastNarration");

    QVBoxLayout* actions = page->section(QString(), "actionsSection").column;
    const SaveRow saving = saveRow([this] { save(); }, [this] { load(); });
    saveButton_ = saving.save;
    QHBoxLayout* row = saving.row;
    auto* voiceTest = new QPushButton(QStringLiteral("Testar voz"));
    voiceTest->setObjectName("voiceTest");
    voiceTest->setToolTip(QStringLiteral("Fala uma frase fixa neste computador; não envolve o motor."));
    connect(voiceTest, &QPushButton::clicked, this, [this] { testVoice(); });
    row->addWidget(voiceTest);
    actions->addLayout(row);
    voiceProblem_ = caption(QString(), Theme::orange(), actions, "voiceProblem");
    voiceProblem_->setVisible(false);
    page->finish();
    form_.onEdit = [this] { noteEdits(); };

    observe();
}

AlertSettingsView::~AlertSettingsView() = default;

// Puts the engine's settings into the form; with keepEdits false, unsaved changes give way to
// them. With no settings read yet it returns before markLoaded, so this call does not open the
// gate for saving.
void AlertSettingsView::loadFields(bool keepEdits) {
    const std::optional<records::EngineSettings>& settings = model_.settings.engineSettings.peek();
    if (!settings) {
        return;
    }
    // Read from the engine in use: without its alerts section the choices shown are saved as they
    // are.
    form_.load(*settings, keepEdits);
    gate_.markLoaded(model_.linkOps.currentGeneration());
}

bool AlertSettingsView::hasEdits() const {
    return form_.edited();
}

records::SettingsPatch AlertSettingsView::patch() const {
    return form_.patch();
}

// Asks on a worker thread whether speech can be heard, then shows the problem or speaks. The
// coroutine lambda captures nothing: its closure is a temporary that is gone after this statement,
// while its parameters live on in the coroutine's frame. The shared synthesizer stays alive for
// the worker even if the tab is closed meanwhile.
void AlertSettingsView::testVoice() {
    voiceProblem_->setVisible(false);
    // Whether a sound output is there takes a moment to learn (the sound server may be slow).
    platform::detach([](QPointer<AlertSettingsView> self,
                        std::shared_ptr<platform::SpeechSynthesizer> synthesizer) -> QCoro::Task<void> {
        // The future is a named object: GCC 12 destroys temporaries inside a co_await expression
        // twice, and this lambda holds a share of the synthesizer.
        QFuture<std::optional<std::string>> asked =
            QtConcurrent::run([synthesizer] { return synthesizer->outputProblem(); });
        const platform::Guard open(self);
        const platform::Guarded<std::optional<std::string>> answer =
            co_await platform::awaitGuarded(std::move(asked), open);
        // The tab may have been destroyed during the wait; an empty answer ends the coroutine
        // before self is used.
        if (!answer) {
            co_return;
        }
        const std::optional<std::string>& problem = *answer;
        if (problem) {
            self->voiceProblem_->setText(QStringLiteral("Não foi possível falar a frase de teste: ") +
                                         QString::fromStdString(*problem) + QLatin1Char('.'));
            self->voiceProblem_->setVisible(true);
            co_return;
        }
        self->model_.noticesOps.narrator().speak(voiceTestSentence);
    }(QPointer<AlertSettingsView>(this), model_.noticesOps.narrator().sharedSynthesizer()));
}

// Sends the form only if it was loaded for the current endpoint generation, so a form from an
// earlier connection is not sent over a new one. beginSave has to follow saveSettings: it takes up
// a save only if the key is already busy, and called first it could miss this one.
void AlertSettingsView::save() {
    if (!gate_.loadedFor(model_.linkOps.currentGeneration())) {
        return;
    }
    model_.settingsOps.saveSettings(patch());
    beginSave("settings");
}

bool AlertSettingsView::hasPortugueseVoice() const {
    return notices::VoiceLookup::shared()
        .voice(model_.noticesOps.narrator().synthesizer(), notices::NarratorSpeaker::language)
        .has_value();
}

// Reads with get() the model values the tab follows; the api value itself is not used. The order
// matters: the gate is renewed before the settings are compared, and the tab's own save is
// followed before loading, since that result decides whether edits survive.
void AlertSettingsView::refresh() {
    (void)model_.link.api.get();
    // Another processor: the form starts over. A new connection to the same one keeps what the
    // operator typed; either waits for the engine's values again.
    const FormGate::Renewal renewal = gate_.renew(model_.linkOps.currentGeneration());
    if (renewal == FormGate::Renewal::otherProcessor) {
        form_.reset();
    }
    // Forgetting seen_ forces a load below even when the new connection reports equal settings.
    // Otherwise the comparison would find no change, and the gate would stay unloaded, with saving
    // disabled, until the tab was shown again or reloaded.
    if (renewal != FormGate::Renewal::none) {
        seen_.reset();
    }
    // Still true in the pass that sees the save end, so settings arriving during the save or
    // together with its end replace the form. Settings that change at other times find false here
    // and are loaded with keepEdits true.
    const bool answering = followOwnSave("settings");
    const std::optional<records::EngineSettings>& settings = model_.settings.engineSettings.get();
    // The outer optional is empty before the first pass and after a renewal, the inner one when
    // there are no settings. Missing settings thus count as a value: one pass records them and
    // loads nothing, and later passes skip this block until settings arrive.
    if (!seen_ || *seen_ != settings) {
        seen_ = settings;
        loadFields(!answering);
        noteEdits();
    }
    const bool loaded = gate_.loadedFor(model_.linkOps.currentGeneration());
    // Before the form is loaded for this generation the text stays empty and the note hidden, so a
    // tab still waiting for settings does not report a section as absent.
    const QString absent =
        loaded && settings ? absentSectionsText({{"Alertas", settings->alerts.has_value()}}) : QString();
    absentNote_->setText(absent);
    absentNote_->setVisible(!absent.isEmpty());

    const app::ClientPrefs& prefs = model_.settings.prefs.get();
    notifications_->setChecked(prefs.notificationsOn);
    sound_->setChecked(prefs.soundOn);
    sound_->setEnabled(prefs.notificationsOn);
    quota_->setText(
        QStringLiteral("Só avisa o que o motor considerou digno de vídeo, no máximo ") +
        QString::number(model_.noticesOps.clipNotifier().maxPerHour()) +
        QStringLiteral(" vezes por hora. Um aviso por evento viraria dezenas de avisos por noite, e o "
                       "app ainda produz falso positivo. Nada é perdido: todos os eventos continuam no "
                       "catálogo."));
    refused_->setVisible(prefs.notificationsOn && model_.noticesOps.clipNotifier().authorized() == false);
    // What is true now: held, refused by the system when it was asked, or held while capturing.
    if (model_.launch.keepingMacAwake.get()) {
        awake_->setValue(QStringLiteral("Impedida agora"));
    } else if (model_.launch.sleepGuardRefused.get()) {
        // Reached only when the computer is not being kept awake now, so a refusal is not shown
        // while the hold is in force.
        awake_->setValue(QStringLiteral("Não impedida: o sistema recusou o pedido"));
    } else {
        awake_->setValue(QStringLiteral("Impedida durante a captura"));
    }
    // Follows the picker, not the saved setting, and looks for a voice only when spoken narration
    // is chosen.
    noVoice_->setVisible(narrator_->value() == "voice" && !hasPortugueseVoice());
    const std::optional<std::string>& last = model_.catalog.lastNarrator.get();
    lastNarration_->setVisible(last.has_value());
    lastNarration_->setValue(last ? QString::fromStdString(*last) : QString());
    // Two separate conditions: after a reconnection the link can be up while the form still waits
    // for values, and the button stays disabled until loadFields marks the gate.
    saveButton_->setEnabled(model_.link.connection.get().isConnected() &&
                            gate_.loadedFor(model_.linkOps.currentGeneration()));
}

} // namespace orvane::settings
