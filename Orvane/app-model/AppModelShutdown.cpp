// Stopping the engine process on this computer through its API, after the operator confirmed it.
//
// The question is modal but the model goes on changing while it is open, so the generation the
// operator saw is checked again after the answer, before the request is queued and inside the
// request's task; a switch of processor or a reconnection in between drops the shutdown silently.

#include "app-model/AppModel.h"
#include "local-engine/EngineShutdownAuthorization.h"
#include "presentation/CommandNames.h"
#include "records/Equality.h"

namespace orvane::app {

namespace {

using local_engine::EngineShutdownAuthorization;

std::optional<std::string> supervisorOf(const std::optional<records::Health>& health) {
    return health ? health->supervisor : std::nullopt;
}

} // namespace

bool AppModel::canShutdownEngine() const {
    return link.connection.get().isConnected() &&
           EngineShutdownAuthorization::canShutdown(selectedProfile(), supervisorOf(link.health.get()));
}

bool AppModel::shutdownStillAllowed(const connection::EndpointGeneration& generation) const {
    const connection::ProcessorProfile profile = selectedProfile();
    return epochs.current == generation && EngineShutdownAuthorization::profileMatches(profile, generation) &&
           EngineShutdownAuthorization::canShutdown(profile, supervisorOf(link.health.peek()));
}

void AppModel::confirmShutdownEngine() {
    if (!canShutdownEngine()) {
        return;
    }
    const connection::EndpointGeneration asked = epochs.current;
    const AlertRequest alert{
        AlertRequest::Style::warning,
        "Encerrar o processo do motor?",
        "A captura e a gravação neste computador serão interrompidas, os clipes em andamento serão "
        "finalizados e o "
        "processo do motor será encerrado. Para só pausar a captura e manter o processo ativo, use \"" +
            std::string(presentation::CommandNames::pauseWatch) + "\".",
        {"Encerrar processo", "Cancelar"},
    };
    // Without a way to ask, nothing is stopped.
    const int answer = dialogs ? dialogs->runAlert(alert) : -1;
    if (answer != 0 || !canShutdownEngine()) {
        return;
    }
    if (shutdownStillAllowed(asked)) {
        shutdownEngine(EngineShutdownAuthorization{asked});
    }
}

void AppModel::shutdownEngine(const EngineShutdownAuthorization& authorization) {
    if (!canShutdownEngine() || !shutdownStillAllowed(authorization.generation)) {
        return;
    }
    run("shutdown", std::string("Encerrar processo do motor"), true,
        [this, authorization](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            if (!canShutdownEngine() || client->generation() != authorization.generation ||
                !shutdownStillAllowed(client->generation())) {
                co_return;
            }
            const platform::Guard current = whileCurrent(client);
            if (!co_await platform::awaitGuarded(client->data("POST", "/engine/shutdown"), current,
                                                 GuardedOperation::toRunner)) {
                co_return;
            }
            notify("Motor encerrado. A captura foi interrompida.", notices::NoticeLevel::warning);
            stopStreams();
            picture.liveTracks.set({});
            link.connection.set(Connection::disconnected("Motor encerrado pelo usuário."));
        });
}

} // namespace orvane::app
