// The cameras the engine can open, the test openings of a camera, an address or a file, and the
// camera permission of this computer, settled only when the operator acts.

#include "app-model/AppModel.h"
#include "connection/APIError.h"
#include "records/Equality.h"
#include "records/Source.h"

#include <QPointer>

namespace orvane::app {

// Publishes a failed read as well as a good one. A failure becomes a list marked unsupported, with
// the code enumeration_failed and the failure text, so a reader of station.cameras can tell it
// from an engine that answered with no cameras.
QCoro::Task<void> AppModel::loadCameras() {
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    station.camerasLoading.set(true);
    const platform::Guard current = whileCurrent(client);
    platform::Guarded<records::CameraList> listed =
        co_await platform::awaitGuarded(client->cameras(), current);
    if (listed.gone()) {
        co_return;
    }
    if (listed.failed()) {
        records::CameraList failed;
        failed.supported = false;
        failed.code = "enumeration_failed";
        failed.message = GuardedOperation::failureText(listed.failure());
        station.cameras.set(std::move(failed));
    } else if (listed) {
        station.cameras.set(std::move(*listed));
    }

    station.camerasLoading.set(false);
}

// Gives true when the policy lets a camera be opened. The current status is judged first. If the
// policy wants an explicit request, one is made and its answer is final; otherwise an alert
// explains the denial and offers one more check. `action` is appended to the refusal notice, so
// callers pass a full sentence saying what did not happen.
QCoro::Task<bool> AppModel::settleCameraPermission(std::string action) {
    // Two watches on the same object: the guard covers the awaited requests, while the QPointer is
    // tested by hand after the alert, which is a plain call and not an await.
    QPointer<QObject> alive(&lifetime_);
    const platform::Guard lives(&lifetime_);
    // The local shared_ptr keeps the access object in existence while a request is suspended, even
    // if the model is destroyed meanwhile.
    const std::shared_ptr<CameraAccess> access = cameraAccess;
    station.cameraPermission.set(access->status());
    const CameraAccessDecision decision =
        CameraAccessPolicy::decide(station.cameraPermission.peek(), engineIsLocal());
    if (decision.canActivate) {
        co_return true;
    }
    if (decision.needsExplicitRequest) {
        const platform::Guarded<CameraPermission> answered =
            co_await platform::awaitGuarded(access->request(), lives);
        if (!answered) {
            co_return false;
        }
        station.cameraPermission.set(*answered);
        if (CameraAccessPolicy::decide(*answered, engineIsLocal()).canActivate) {
            co_return true;
        }
        notify("Acesso à câmera não autorizado. " + action, notices::NoticeLevel::warning);
        co_return false;
    }
    // With no dialogs set, the question is skipped and the denial ends in the notice below.
    if (const std::shared_ptr<ModelDialogs> ask = dialogs) {
        AlertRequest alert;
        alert.style = AlertRequest::Style::warning;
        alert.message = "Acesso à câmera negado para este aplicativo";
        alert.informativeText = decision.explanation;
        alert.buttons = {"Verificar de novo", "Cancelar"};
        const int chosen = ask->runAlert(alert);
        // The alert ran the event loop: the model may be gone.
        if (!alive) {
            co_return false;
        }
        // Any answer but 0, and a second check that still does not allow activation, fall through
        // to the same refusal notice.
        if (chosen == 0) {
            // The access to the devices may have changed meanwhile (a group granted, a camera
            // plugged in): they are looked at again.
            const platform::Guarded<CameraPermission> again =
                co_await platform::awaitGuarded(access->request(), lives);
            if (!again) {
                co_return false;
            }
            station.cameraPermission.set(*again);
            if (CameraAccessPolicy::decide(*again, engineIsLocal()).canActivate) {
                co_return true;
            }
        }
    }
    notify("Acesso à câmera negado para este aplicativo. " + action, notices::NoticeLevel::warning);
    co_return false;
}

QCoro::Task<std::optional<records::ProbeResult>>
AppModel::probeCamera(std::string deviceID, std::optional<records::CameraOptions> options) {
    const platform::Guard alive(&lifetime_);
    const platform::Guarded<bool> allowed =
        co_await platform::awaitGuarded(settleCameraPermission("A câmera não foi aberta."), alive);
    // A vanished model and a refused permission end alike here, before anything is asked of the
    // engine. The refusal was already announced by settleCameraPermission, so no second notice is
    // posted.
    if (!allowed.value_or(false)) {
        co_return std::nullopt;
    }
    co_return co_await probe(records::cameraProbeBody(deviceID, options));
}

QCoro::Task<std::optional<records::ProbeResult>> AppModel::probeSource(boost::json::object body) {
    co_return co_await probe(std::move(body));
}

QCoro::Task<std::optional<records::ProbeResult>> AppModel::probe(boost::json::object body) {
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    const platform::Guard current = whileCurrent(client);
    platform::Guarded<records::ProbeResult> result =
        co_await platform::awaitGuarded(client->probe(std::move(body)), current);
    // A failed opening is an answer of its own: the screen shows why.
    if (result.failed()) {
        co_return records::probeFailure(GuardedOperation::failureText(result.failure()));
    }
    co_return std::move(result).take();
}

} // namespace orvane::app
