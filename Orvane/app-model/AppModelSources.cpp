// The source list kept in step with the engine, and the operator's source edits: the wizard's add
// and update, the station's patch and removal, and the engine's search for network cameras.

#include "app-model/AppModel.h"
#include "app-model/GuardedOperation.h"
#include "app-model/SourceRequests.h"
#include "connection/APIError.h"
#include "connection/JSONBody.h"
#include "platform/Async.h"
#include "platform/Failure.h"
#include "records/Equality.h"
#include "records/Source.h"

#include <algorithm>
#include <variant>

namespace orvane::app {

namespace {

// Keeps the held source list in step with the engine by reading it whole or by applying one engine
// answer to it. Each request goes out through one client and is awaited under a guard made for
// that client, and the list changes only once an answer has come back under it. Edits run as keyed
// operations: the wizard's two also report to a result handler, while the station's patch and
// removal do not. The camera search holds a claim of its own and leaves its outcome, failure
// included, in the station state.
QCoro::Task<std::vector<records::Source>> readSources(std::shared_ptr<connection::APIClient> client) {
    const QByteArray bytes = co_await client->data("GET", "/sources");
    co_return client->decode<std::vector<records::Source>>(bytes);
}

// An empty label counts as none: a source with id "cam2" and label "" is named cam2 in the
// notices.
std::string nameOf(const records::Source& source) {
    return source.label && !source.label->empty() ? *source.label : source.id;
}

// Matches by id and never inserts, so an answer for a source that has meanwhile left the list does
// not bring it back.
void replaceFirst(platform::Observed<std::vector<records::Source>>& sources, const records::Source& updated) {
    const std::vector<records::Source>& held = sources.peek();
    const auto found =
        std::find_if(held.begin(), held.end(), [&](const records::Source& s) { return s.id == updated.id; });
    if (found == held.end()) {
        return;
    }
    // The search ran on a const view, so its iterator cannot be written through; the position is
    // carried into the mutation instead. A match on the second entry gives index 1.
    const auto index = found - held.begin();
    sources.mutate(
        [&](std::vector<records::Source>& list) { list[static_cast<std::size_t>(index)] = updated; });
}

// What a failed search for cameras says: an engine without the search says so in words.
std::string discoveryFailureText(const std::exception_ptr& failure) {
    // Only an API error with status 404 gets the special wording. Any other failure, including one
    // that is not an API error, takes the general text.
    const auto refusal = platform::failureAs<connection::APIError>(failure);
    if (refusal && refusal->status == 404) {
        return "Este motor não oferece busca de câmeras (/api/v1/sources/discover). "
               "Informe o endereço da câmera à mão.";
    }
    return GuardedOperation::failureText(failure);
}

} // namespace

QCoro::Task<void> AppModel::reloadSources() {
    // Taken once, so that the request and its guard concern the same client even if the model's
    // client is replaced during the wait.
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    // An unread list leaves the one held (the failure goes to the log).
    const platform::Guard current = whileCurrent(client);
    platform::Guarded<std::vector<records::Source>> listed =
        co_await platform::awaitGuarded(readSources(client), current);
    // An empty list that was answered is still an answer and replaces the one held.
    if (listed) {
        station.sources.set(std::move(*listed));
    }
}

void AppModel::addSource(const CameraWizardDraft& draft, ResultHandler onResult) {
    // A draft without a kind is refused before any request is made, and the handler is called
    // before this method returns.
    if (!draft.kind) {
        onResult(std::string(SourceRequests::noKindText));
        return;
    }
    const boost::json::object body = SourceRequests::newSource(draft);
    // Copied now, so the closing notice names the processor the camera was added to even if
    // another is selected later.
    const std::string processorName = selectedProfile().name;
    // The key is the same for every new camera, unlike the edit keys, which carry a source id.
    GuardedOperation::runWithResult(
        guardedHost(), "addsource",
        [this, body, processorName](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<bool> {
            const platform::Guard current = whileCurrent(client);
            const connection::QueryItems none;
            const platform::Guarded<QByteArray> answer = co_await platform::awaitGuarded(
                client->data("POST", "/sources", none, connection::jsonBody(body)), current,
                GuardedOperation::toRunner);

            if (!answer) {
                co_return false;
            }
            // Decoded before the list is read again, because the fallback, the selection and the
            // notice all need the created source.
            const records::Source created = client->decode<records::Source>(*answer);
            // Without a fresh list the new source joins the one held (the failure goes to the log).
            platform::Guarded<std::vector<records::Source>> listed =
                co_await platform::awaitGuarded(readSources(client), current);
            // This asks whether there was an outcome, not whether there is a list: a failed
            // reading passes on to the fallback below, since the engine has already accepted the
            // camera.
            if (!listed.answered()) {
                co_return false;
            }
            if (listed) {
                station.sources.set(std::move(*listed));
            } else {
                station.sources.mutate([&](std::vector<records::Source>& list) { list.push_back(created); });
            }
            // Selected only after the list has changed, so the selection does not run ahead of the
            // entry it points to.
            navigation.selectedSourceID.set(created.id);
            notifyOutcome("\u201C" + nameOf(created) + "\u201D cadastrada em " + processorName + ". " +
                          "Use \u201CAtivar\u201D quando quiser começar a capturar.");
            co_return true;
        },
        std::move(onResult),
        "Outra câmera ainda está sendo cadastrada. Espere a resposta do motor e salve de novo.");
}

void AppModel::updateSource(const std::string& id, const CameraWizardDraft& draft, bool connectionChanged,
                            ResultHandler onResult) {
    // Yields either the request body or the text of a refusal; a refusal goes straight to the
    // handler and nothing is sent.
    std::variant<boost::json::object, std::string> change = SourceRequests::update(draft, connectionChanged);
    if (std::string* refusal = std::get_if<std::string>(&change)) {
        onResult(std::move(*refusal));
        return;
    }
    boost::json::object body = std::get<boost::json::object>(std::move(change));
    // The station's patch uses this same key, so both ways of editing one source count as one
    // operation, while edits of "a" and "b" have separate keys.
    GuardedOperation::runWithResult(
        guardedHost(), "patchsrc-" + id,
        [this, id, body = std::move(body),
         connectionChanged](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<bool> {
            const platform::Guard current = whileCurrent(client);
            const platform::Guarded<records::Source> answer = co_await platform::awaitGuarded(
                client->patchSource(id, body), current, GuardedOperation::toRunner);
            if (!answer) {
                co_return false;
            }
            // The engine's version of the source, not the draft, goes into the list and gives the
            // notice its name.
            const records::Source& updated = *answer;
            replaceFirst(station.sources, updated);
            std::string text = "\u201C" + nameOf(updated) + "\u201D atualizada.";
            if (connectionChanged) {
                text += " Ative de novo para valer a nova conexão.";
            }
            notifyOutcome(text);
            co_return true;
        },
        std::move(onResult), "Outra alteração desta fonte ainda está em andamento.");
}

void AppModel::patchSource(const std::string& id, boost::json::object fields) {
    // Shares its key with the wizard's update. Success is silent here: the changed entry in the
    // list is the only sign.
    run("patchsrc-" + id, "Editar fonte", true,
        [this, id,
         fields = std::move(fields)](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            const platform::Guarded<records::Source> updated = co_await platform::awaitGuarded(
                client->patchSource(id, fields), current, GuardedOperation::toRunner);
            if (updated) {
                replaceFirst(station.sources, *updated);
            }
        });
}

void AppModel::heldSourceChange(const std::string& id) {
    // The key must be spelt exactly as in the two edit methods, or their failures would not be the
    // ones settled.
    settleFailures("patchsrc-" + id);
}

void AppModel::deleteSource(const std::string& id) {
    run("delsrc-" + id, "Remover fonte", true,
        [this, id](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            // The source stays in the list until the engine has confirmed the removal, so a failed
            // request leaves both list and selection as they were.
            if (!co_await platform::awaitGuarded(client->deleteSource(id), current,
                                                 GuardedOperation::toRunner)) {
                co_return;
            }
            station.sources.mutate([&](std::vector<records::Source>& list) {
                std::erase_if(list, [&](const records::Source& s) { return s.id == id; });
            });
            // Runs after the erase, so the first remaining source is a valid choice. With a, b and
            // c held, removing the selected b selects a; removing the only source leaves no
            // selection. Removing an unselected source does not move the selection.
            if (navigation.selectedSourceID.peek() == id) {
                const std::vector<records::Source>& rest = station.sources.peek();
                navigation.selectedSourceID.set(rest.empty() ? std::nullopt
                                                             : std::optional<std::string>(rest.front().id));
            }
        });
}

void AppModel::discoverCameras() {
    // One search at a time: a second press while one runs asks nothing.
    std::optional<BusyClaim> held = claim("discover");
    if (!held) {
        return;
    }
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    station.discovering.set(true);
    // Drops the previous result at the start, so old candidates are not shown as the outcome of
    // the new search.
    station.discovery.set(std::nullopt);
    // The model, claim and client are parameters, not captures: the lambda object dies at the end
    // of this statement, while parameters live in the coroutine's frame. The claim is therefore
    // held until the coroutine ends, whichever way it ends.
    platform::detach([](AppModel* model, [[maybe_unused]] BusyClaim held,
                        std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
        const platform::Guard current = model->whileCurrent(client);
        platform::Guarded<records::DiscoveryResult> answer =
            co_await platform::awaitGuarded(client->discoverCameras(), current);
        // Leaves without using the model pointer, because the model itself may have ended during
        // the wait.
        if (answer.gone()) {
            co_return;
        }
        if (answer.failed()) {
            // A failure is shaped as an ordinary result, with an error status, a message and a
            // present but empty candidate list, so it reaches the view the same way as a success.
            records::DiscoveryResult result;
            result.status = "error";
            result.message = discoveryFailureText(answer.failure());
            result.candidates = std::vector<records::DiscoveryCandidate>{};
            model->station.discovery.set(std::move(result));
        } else if (answer) {
            model->station.discovery.set(std::move(*answer));
        }
        // Cleared after the result is stored, so whoever sees the search end already finds its
        // outcome.
        model->station.discovering.set(false);
    }(this, std::move(*held), client));
}

void AppModel::openCameraWizard(std::optional<records::Source> source) {
    // Set before the wizard is shown, so it opens on this source; no source clears the one left
    // from an earlier opening.
    station.cameraWizardSource.set(std::move(source));
    station.showCameraWizard.set(true);
}

void AppModel::closeCameraWizard() {
    // The wizard's source is left in place; the next opening overwrites it.
    station.showCameraWizard.set(false);
}

std::shared_ptr<CameraAccess> AppModel::cameraAccessor() const {
    return cameraAccess;
}

void AppModel::noteCameraPermission(CameraPermission permission) {
    station.cameraPermission.set(permission);
}

} // namespace orvane::app
