// Keeping this computer awake while the engine on it captures. The selected engine's link and state
// feed the watch when that engine is the local one; otherwise a probe of the local engine does, at
// start-up and at every health tick.

#include "app-model/AppModel.h"
#include "app-model/SleepPolicy.h"
#include "platform/Async.h"

namespace orvane::app {

void AppModel::syncSleepGuard() {
    sleepGuard.setHeld(SleepPolicy::shouldHold(localCaptureWatch));
    launch.keepingMacAwake.set(sleepGuard.isHeld());
    launch.sleepGuardRefused.set(sleepGuard.refused());
}

QCoro::Task<void> AppModel::refreshLocalSleepStateIfNeeded() {
    if (engineIsLocal() || localSleepProbeInFlight) {
        co_return;
    }
    const connection::ProcessorProfile local = store->localProfile();
    const std::optional<QUrl> baseURL = local.apiBaseURL();
    if (!local.isTrustedLocal() || !baseURL) {
        localCaptureWatch = LocalCaptureWatch{};
        syncSleepGuard();
        co_return;
    }

    localSleepProbeInFlight = true;
    // A client of its own for this one request; its generation is never compared with the model's.
    const std::shared_ptr<connection::APIClient> client =
        issueClient(*baseURL, store->token(local), connection::EndpointGeneration{"", "", 0}, false);
    const platform::Guard alive(&lifetime_);
    // No answer reads as no engine capturing here (the failure goes to the log).
    const platform::Guarded<records::EngineState> answer =
        co_await platform::awaitGuarded(client->state(), alive);
    if (answer.gone()) {

        co_return;
    }
    LocalCaptureWatch watch;
    if (answer) {
        watch.connected = true;
        if (answer->capture) {
            watch.captureState = answer->capture->state;
        }
    }
    localCaptureWatch = watch;
    syncSleepGuard();
    localSleepProbeInFlight = false;
}

} // namespace orvane::app
