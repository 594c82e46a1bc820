// The engine's settings as a whole: a settings tab's save, the language-model provider's save and
// test, and the storage report.

#include "app-model/AppModel.h"
#include "presentation/Labels.h"
#include "records/Equality.h"

#include <boost/json/object.hpp>

namespace orvane::app {

namespace {

// What the provider's status section shows after a save or a test: its state, in its own words.
std::string providerOutcome(const std::string& done, const std::optional<records::ProviderStatus>& status) {
    return done +
           " Estado: " + presentation::Labels::providerState(status ? status->state : std::nullopt).text +
           ".";
}

} // namespace

void AppModel::saveSettings(records::SettingsPatch patch) {
    // A save that would leave the connected engine as it holds its settings sends nothing: the
    // values the tab shows are saved already.
    const std::optional<records::EngineSettings>& held = settings.engineSettings.peek();
    if (held && records::changesNothing(patch, *held) && !isReadOnly() &&
        link.connection.peek().isConnected()) {
        // Claimed for a moment all the same: a repeated press of the same intent says it once.
        if (claim("settings")) {
            // The engine holds what the form shows: a save of it that failed before is mended.
            settleFailures("settings");
            notifyOutcome("Ajustes salvos no motor.");
        }
        return;
    }
    run("settings", "Salvar ajustes", true,
        [this, patch = std::move(patch)](GuardedOperation::Client client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            // A save whose answer never came may still have been applied: the settings are read
            // again at the engine's next answer, so that the tabs show what it holds. The failure is
            // told all the same.
            const platform::ErrorHandler failed = [this, patch](std::exception_ptr failure) {
                if (platform::readFailure<std::exception>(failure, mayHaveBeenApplied, false)) {
                    unansweredSettingsSaves_.push_back(patch);
                    rereadSettingsWhenEngineAnswers();
                }
                GuardedOperation::toRunner(std::move(failure));
            };
            platform::Guarded<records::EngineSettings> answer =
                co_await platform::awaitGuarded(client->updateSettings(patch), current, failed);
            if (!answer) {
                co_return;
            }
            settings.engineSettings.set(std::move(*answer));
            syncAppliedSettings();
            stopNarratorUnlessVoice();
            notifyOutcome("Ajustes salvos no motor.");
        });
}

void AppModel::saveProvider(records::ProviderConfig config) {
    run("provider", "Salvar provedor", true,
        [this, config = std::move(config)](GuardedOperation::Client client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            // A change whose answer never came may still have been applied: the provider is read
            // again at the engine's next answer. The failure is told all the same.
            const platform::ErrorHandler failed = [this](std::exception_ptr failure) {
                if (platform::readFailure<std::exception>(failure, mayHaveBeenApplied, false)) {
                    rereadWhenEngineAnswers(&lifetime_, [this] { platform::detach(loadProviders()); });
                }
                GuardedOperation::toRunner(std::move(failure));
            };
            const platform::Guarded<records::ProvidersResponse> answer =
                co_await platform::awaitGuarded(client->updateProvider(config), current, failed);
            if (!answer) {
                co_return;
            }
            records::HeldProvider held = records::heldProviderAfterSave(
                *answer, config,
                records::HeldProvider{settings.providerConfig.peek(), settings.providerStatus.peek()});
            // A key is only ever sent; whatever came back, none stays in the model.
            if (held.config) {
                held.config->apiKey.reset();
            }
            settings.providerConfig.set(std::move(held.config));
            settings.providerStatus.set(std::move(held.status));
            // The tab only changes its rows: the operator is told in words.
            tellOutcome(providerOutcome("Provedor salvo.", settings.providerStatus.peek()));
        });
}

void AppModel::testProvider() {
    run("providertest", "Testar provedor", true,
        [this](GuardedOperation::Client client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            const connection::QueryItems none;
            const QByteArray empty("{}");
            const platform::Guarded<QByteArray> bytes = co_await platform::awaitGuarded(
                client->data("POST", "/providers/test", none, empty), current, GuardedOperation::toRunner);

            if (!bytes) {
                co_return;
            }
            records::ProviderStatus answer = client->decode<records::ProviderStatus>(*bytes);
            settings.providerStatus.set(std::move(answer));
            tellOutcome(providerOutcome("Provedor testado.", settings.providerStatus.peek()));
        });
}

QCoro::Task<void> AppModel::loadStorage() {
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    // An unread report shows none (the failure goes to the log).
    const platform::Guard current = whileCurrent(client);
    platform::Guarded<records::RawObject> report =
        co_await platform::awaitGuarded(client->get<records::RawObject>("/storage"), current);
    if (!report.answered()) {
        co_return;
    }
    settings.storageReport.set(std::move(report).take());
}

QCoro::Task<void> AppModel::loadProviders() {
    if (isReadOnly()) {
        co_return;
    }
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    // An unread list keeps the provider shown (the failure goes to the log).
    const platform::Guard current = whileCurrent(client);
    platform::Guarded<records::ProvidersResponse> answer =
        co_await platform::awaitGuarded(client->providers(), current);
    if (!answer) {
        co_return;
    }
    settings.providerConfig.set(std::move(answer->config));
    settings.providerStatus.set(std::move(answer->status));
}

} // namespace orvane::app
