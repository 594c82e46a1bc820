// Detection tuning: the values of the sensitivity editor, sent as one detection-only patch that
// the engine must confirm, under the setting scope of the moment.

#include "app-model/AppModel.h"
#include "app-model/BlockingChain.h"
#include "connection/APIError.h"
#include "records/Equality.h"

namespace orvane::app {

namespace {

bool isGroundTuningMode(const std::string& mode) {
    return mode == "degrau_ext" || mode == "degrau" || mode == "horizonte_estimado";
}

} // namespace

std::optional<std::string> AppModel::settingBlockedReason() const {
    // The guarded write would refuse a change while the token is withheld; refusing it here lets
    // the values say why.
    return BlockingChain(*this)
        .connected("Sem conexão com o motor: nada é enviado.")
        .writable()
        .need([&] { return !tokenWithheld(); }, LinkState::withheldWriteWarning)
        .reason();
}

bool AppModel::groundTuningAvailable() const {
    const std::optional<records::EngineState>& engine = link.state.peek();
    return engine && engine->detection && engine->detection->floorMode &&
           isGroundTuningMode(*engine->detection->floorMode);
}

bool AppModel::hasApplicableDetectionChanges() const {
    return settings.detectionTuning.peek().hasChanges(groundTuningAvailable());
}

void AppModel::restoreDetectionDefaults() {
    if (!link.connection.peek().isConnected() || isReadOnly() ||
        settings.detectionTuning.peek().isPending()) {
        return;
    }
    const bool groundEditable = groundTuningAvailable();
    settings.detectionTuning.mutate(
        [&](DetectionTuningDraft& draft) { draft.restoreDefaults(groundEditable); });
}

QCoro::Task<void> AppModel::refreshDetectionTuning() {
    endStaleSettingFlights();
    if (!link.connection.peek().isConnected() || settings.detectionTuning.peek().isPending()) {
        co_return;
    }
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    const SettingScope scope = currentScope();
    const std::int64_t revision = detectionTuningRevision;
    const platform::Guard current(
        &lifetime_, [this, client, scope] { return isCurrent(*client) && currentScope() == scope; });
    // A read-only key does not read the settings: the editor says so; that is no failure.
    const platform::ErrorHandler failed = platform::exceptionHandler([this](const std::exception& error) {
        if (!connection::APIError::isReadOnlyRefusal(error)) {
            report(error, "Ler ajustes de detecção");
        }
    });
    platform::Guarded<records::EngineSettings> answer =
        co_await platform::awaitGuarded(client->settings(), current, failed);
    if (!answer || settings.detectionTuning.peek().isPending() || detectionTuningRevision != revision) {
        co_return;
    }
    settings.engineSettings.set(std::move(*answer));
    syncAppliedSettings();
}

void AppModel::applyDetectionTuning() {
    endStaleSettingFlights();
    const SettingScope scope = currentScope();
    const std::optional<std::string> blockedReason = settingBlockedReason();
    const bool groundEditable = groundTuningAvailable();
    const DetectionTuningDraft before = settings.detectionTuning.peek();
    std::optional<DetectionTuningRequest> request;
    settings.detectionTuning.mutate([&](DetectionTuningDraft& draft) {
        request = draft.begin(scope, !blockedReason, blockedReason, groundEditable);
    });
    if (!request) {
        return;
    }
    detectionTuningRevision += 1;

    const bool started = run(
        "detection-tuning", "Ajustes de detecção", true,
        [this, request = std::move(*request)](GuardedOperation::Client client) -> QCoro::Task<void> {
            const platform::Guard alive(&lifetime_);
            const platform::ErrorHandler failed =
                platform::exceptionHandler([this, &request](const std::exception& error) {
                    bool counted = false;
                    settings.detectionTuning.mutate([&](DetectionTuningDraft& draft) {
                        counted = draft.fail(GuardedOperation::failureText(error), request, currentScope());
                    });
                    if (counted) {
                        const QUuid notice = report(error, "Ajustes de detecção");
                        if (mayHaveBeenApplied(error)) {
                            noteUnansweredWrite(
                                notice,
                                [this, numeric = request.numericFields, switches = request.switchFields] {
                                    return settings.detectionTuning.peek().tookEffect(numeric, switches);
                                },
                                [this, numeric = request.numericFields, switches = request.switchFields] {
                                    return settings.detectionTuning.peek().awaitsSettling(numeric, switches);
                                });
                            rereadSettingsWhenEngineAnswers();
                        }
                    }
                });
            platform::Guarded<records::EngineSettings> answer =
                co_await platform::awaitGuarded(client->updateSettings(request.patch), alive, failed);
            if (!answer) {
                co_return;
            }
            const std::optional<records::DetectionSettings> detection = answer->detection;
            bool counted = false;
            settings.detectionTuning.mutate([&](DetectionTuningDraft& draft) {
                counted = draft.accept(detection, request, currentScope());
            });
            if (counted) {
                settings.engineSettings.set(std::move(*answer));
            }
        });
    if (!started) {
        // Nothing is on its way (an earlier request still holds the key, or the write was refused
        // with its warning): the form is as it was, so the operator can apply again.
        settings.detectionTuning.set(before);
    }
}

void AppModel::rereadSettingsWhenEngineAnswers() {
    settingsWriteUnanswered_ = true;
    rereadWhenEngineAnswers(&lifetime_, [this] {
        platform::detach([](AppModel* self) -> QCoro::Task<void> {
            if (!self->settingsWriteUnanswered_) {
                co_return; // settled by a readback meanwhile
            }
            if (!self->link.connection.peek().isConnected()) {
                self->rereadSettingsWhenEngineAnswers(); // the link is not back yet: at its next answer
                co_return;
            }
            const std::shared_ptr<connection::APIClient> client = self->link.api.peek();
            const SettingScope scope = self->currentScope();
            const platform::Guard current(&self->lifetime_, [self, client, scope] {
                return self->isCurrent(*client) && self->currentScope() == scope;
            });
            // A read that failed or came too late is tried again at the next answer (the failure goes
            // to the log).
            platform::Guarded<records::EngineSettings> answer =
                co_await platform::awaitGuarded(client->settings(), current);
            if (answer.gone()) {
                co_return;
            }
            if (!answer) {
                self->rereadSettingsWhenEngineAnswers();
                co_return;
            }
            self->settings.engineSettings.set(std::move(*answer));
            self->syncAppliedSettings();
        }(this));
    });
}

void AppModel::settleUnansweredSettingWrites() {
    // What the engine holds now is shown; a value it took after all carries no failure.
    settings.detectionTuning.mutate([](DetectionTuningDraft& draft) { draft.settleTakenEffect(); });
    settings.recordingEnabled.mutate([](AppliedSetting<bool>& setting) { setting.settleTakenEffect(); });
    settingsWriteUnanswered_ =
        settings.detectionTuning.peek().awaitsSettling() || settings.recordingEnabled.peek().awaitsSettling();
    // A notice goes once its write is found taken; one whose values no longer wait (edited since,
    // refused again, or a new draft) stays as it is and is no longer followed.
    std::vector<QUuid> taken;
    std::erase_if(unansweredWriteNotices_, [&taken](const UnansweredWriteNotice& write) {
        if (write.taken()) {
            taken.push_back(write.notice);
            return true;
        }
        return !write.waiting();
    });
    for (const QUuid& notice : taken) {
        toasts_.settle(notice);
    }
}

void AppModel::noteUnansweredWrite(const QUuid& notice, std::function<bool()> taken,
                                   std::function<bool()> waiting) {
    unansweredWriteNotices_.push_back(UnansweredWriteNotice{notice, std::move(taken), std::move(waiting)});
}

void AppModel::editDetectionTuning(const std::function<void(DetectionTuningDraft&)>& change) {
    settings.detectionTuning.mutate(change);
}

} // namespace orvane::app
