// The engine's settings as a whole: a settings tab's save, the language-model provider's save and
// test, and the storage report.

#include "app-model/AppModel.h"

#include <QPointer>
#include <boost/json/object.hpp>

namespace orvane::app {

void AppModel::saveSettings(records::SettingsPatch patch) {
    QPointer<QObject> alive(&lifetime_);
    run("settings", "Salvar ajustes", true,
        [this, alive, patch = std::move(patch)](GuardedOperation::Client client) -> QCoro::Task<void> {
            records::EngineSettings answer = co_await client->updateSettings(patch);
            if (!alive || !isCurrent(*client)) {
                co_return;
            }
            engineSettings.set(std::move(answer));
            syncAppliedSettings();
            stopNarratorUnlessVoice();
            notify("Ajustes salvos no motor.", notices::NoticeLevel::info);
        });
}

void AppModel::saveProvider(records::ProviderConfig config) {
    QPointer<QObject> alive(&lifetime_);
    run("provider", "Salvar provedor", true,
        [this, alive, config = std::move(config)](GuardedOperation::Client client) -> QCoro::Task<void> {
            records::ProvidersResponse answer = co_await client->updateProvider(config);
            if (!alive || !isCurrent(*client)) {
                co_return;
            }
            records::HeldProvider held = records::heldProviderAfterSave(
                answer, config, records::HeldProvider{providerConfig.peek(), providerStatus.peek()});
            // A key is only ever sent; whatever came back, none stays in the model.
            if (held.config) {
                held.config->apiKey.reset();
            }
            providerConfig.set(std::move(held.config));
            providerStatus.set(std::move(held.status));
        });
}

void AppModel::testProvider() {
    QPointer<QObject> alive(&lifetime_);
    run("providertest", "Testar provedor", true,
        [this, alive](GuardedOperation::Client client) -> QCoro::Task<void> {
            const QByteArray bytes = co_await client->data("POST", "/providers/test", {}, QByteArray("{}"));
            records::ProviderStatus answer = client->decode<records::ProviderStatus>(bytes);
            if (!alive || !isCurrent(*client)) {
                co_return;
            }
            providerStatus.set(std::move(answer));
        });
}

QCoro::Task<void> AppModel::loadStorage() {
    QPointer<QObject> alive(&lifetime_);
    const std::shared_ptr<connection::APIClient> client = api.peek();
    std::optional<records::RawObject> report;
    try {
        report = co_await client->get<records::RawObject>("/storage");
    } catch (...) {
        report.reset();
    }
    if (!alive || !isCurrent(*client)) {
        co_return;
    }
    storageReport.set(std::move(report));
}

QCoro::Task<void> AppModel::loadProviders() {
    if (isReadOnly()) {
        co_return;
    }
    QPointer<QObject> alive(&lifetime_);
    const std::shared_ptr<connection::APIClient> client = api.peek();
    std::optional<records::ProvidersResponse> answer;
    try {
        answer = co_await client->providers();
    } catch (...) {
        answer.reset();
    }
    if (!alive || !answer || !isCurrent(*client)) {
        co_return;
    }
    providerConfig.set(std::move(answer->config));
    providerStatus.set(std::move(answer->status));
}

} // namespace orvane::app
