// The scenes of the engine's sources held in the model, and the one writer of a scene's regions
// with the waiters that learn when a save of a scene ends.

#include "app-model/AppModel.h"
#include "app-model/ModelDialogs.h"
#include "platform/Async.h"
#include "platform/Failure.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>

namespace orvane::app {

QCoro::Task<void> AppModel::loadScenes(std::string sourceID) {
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    // An unread list keeps the scenes held (the failure goes to the log).
    const platform::Guard current = whileCurrent(client);
    const platform::Guarded<std::vector<records::Scene>> listed =
        co_await platform::awaitGuarded(client->scenes(sourceID), current);
    if (!listed) {
        co_return;
    }
    station.scenesBySource.mutate([&](auto& held) { held[sourceID] = *listed; });
    station.scenesByID.mutate([&](std::map<std::string, records::Scene>& known) {
        for (const records::Scene& scene : *listed) {
            known[scene.id] = scene;
        }
    });
}

QCoro::Task<void> AppModel::loadScene(std::string sceneID) {
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    station.regionsLoading.set(true);
    const platform::Guard current = whileCurrent(client);
    const platform::ErrorHandler unread = platform::exceptionHandler(
        [this](const std::exception& error) { report(error, std::string("Cena")); });
    const platform::Guarded<records::Scene> answer =
        co_await platform::awaitGuarded(client->scene(sceneID), current, unread);
    if (answer.gone()) {
        co_return;
    }
    if (answer) {
        storeScene(*answer);
    }
    station.regionsLoading.set(false);
}

void AppModel::storeScene(const records::Scene& scene) {
    station.scenesByID.mutate([&](std::map<std::string, records::Scene>& known) { known[scene.id] = scene; });
    const bool listed = std::any_of(
        station.scenesBySource.peek().begin(), station.scenesBySource.peek().end(), [&](const auto& entry) {
            return std::any_of(entry.second.begin(), entry.second.end(),
                               [&](const records::Scene& s) { return s.id == scene.id; });
        });
    if (!listed) {
        return;
    }
    station.scenesBySource.mutate([&](std::map<std::string, std::vector<records::Scene>>& held) {
        for (auto& [sourceID, scenes] : held) {
            const auto found = std::find_if(scenes.begin(), scenes.end(),
                                            [&](const records::Scene& s) { return s.id == scene.id; });
            if (found != scenes.end()) {
                *found = scene;
            }
        }
    });
}

void AppModel::saveRegions(const std::string& sceneID, std::vector<records::SceneRegion> regions,
                           std::function<void()> then, std::function<void()> onFailure) {
    QPointer<QObject> alive(&lifetime_);
    // Every save that was asked for ends once for its caller: a success that counts runs `then`,
    // anything else (a failure, an answer for a processor no longer in use, a save that could not
    // start or was refused) runs `onFailure`. The scene's waiters joined the save under way, so they
    // hear the end of a save that started, never of a refused one.
    auto failed = std::make_shared<std::function<void()>>([this, alive, sceneID, onFailure] {
        if (!alive) {
            return;
        }
        if (onFailure) {
            onFailure();
        }
        if (alive) {
            flushRegionSaveWaiters(sceneID, false);
        }
    });
    run(
        "regions-" + sceneID, "Salvar regiões", true,
        [this, alive, sceneID, regions = std::move(regions), then,
         failed](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            // A failure ends the save for its waiters, then goes on to the runner, which tells it.
            const platform::Guard current = whileCurrent(client);
            const platform::ErrorHandler refused = [this, alive, failed, sceneID,
                                                    regions](std::exception_ptr failure) {
                (*failed)();
                if (alive && platform::readFailure<std::exception>(failure, mayHaveBeenApplied, false)) {
                    rereadRegionsWhenEngineAnswers(sceneID, regions);
                }
                platform::throwOn(std::move(failure));
            };
            const platform::Guarded<records::Scene> answer =
                co_await platform::awaitGuarded(client->putRegions(sceneID, regions), current, refused);
            if (answer.stale()) {
                (*failed)();
            }
            if (!answer) {
                co_return;
            }
            const records::Scene& saved = *answer;

            storeScene(saved);
            const std::string version =
                saved.regionsVersion ? std::to_string(*saved.regionsVersion) : std::string("?");
            notifyOutcome("Anotações da cena salvas (versão " + version +
                          "); o motor passa a registrá-las nos eventos desta cena. Elas não recortam a "
                          "detecção.");
            if (then) {
                then();
            }
            if (alive) {
                flushRegionSaveWaiters(sceneID, true);
            }
        },
        [this, alive, failed, onFailure](GuardedOperation::NotRun why) {
            if (why == GuardedOperation::NotRun::connectionChanged) {
                (*failed)();
                return;
            }
            // Refused before it began (its warning, if any, is posted): the caller hears it on a turn
            // of its own, after `saveRegions` has returned, as it would hear a failure.
            if (onFailure) {
                QMetaObject::invokeMethod(
                    &lifetime_,
                    [alive, onFailure] {
                        if (alive) {
                            onFailure();
                        }
                    },
                    Qt::QueuedConnection);
            }
        });
}

void AppModel::rereadRegionsWhenEngineAnswers(const std::string& sceneID,
                                              std::vector<records::SceneRegion> sent) {
    rereadWhenEngineAnswers(&lifetime_, [this, sceneID, sent = std::move(sent)] {
        platform::detach(rereadUnansweredRegions(sceneID, sent));
    });
}

QCoro::Task<void> AppModel::rereadUnansweredRegions(std::string sceneID,
                                                    std::vector<records::SceneRegion> sent) {
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    const platform::Guard current = whileCurrent(client);
    // A read that got no answer either waits for the next answer; any other failure ends the doubt.
    const platform::Guarded<records::Scene> answer =
        co_await platform::awaitGuarded(client->scene(sceneID), current);
    if (answer.gone() || answer.stale()) {
        co_return;
    }
    if (!answer) {
        if (platform::readFailure<std::exception>(answer.failure(), mayHaveBeenApplied, false)) {
            rereadRegionsWhenEngineAnswers(sceneID, std::move(sent));
        }
        co_return;
    }
    storeScene(*answer);
    if (answer->regions.value_or(std::vector<records::SceneRegion>{}) != sent) {
        co_return;
    }
    // The engine took the save after all: it failed in nobody's eyes.
    settleFailures("regions-" + sceneID);
    if (regionEditor.regionEditing.peek() && station.regionsSceneID.peek() == sceneID &&
        regionEditor.regionEditSession.peek() && regionsForSession() == sent) {
        rebuildRegionEditSession(sceneID);
    }
}

void AppModel::flushRegionSaveWaiters(const std::string& sceneID, bool succeeded) {
    std::vector<std::function<void()>> success;
    std::vector<std::function<void()>> failure;
    if (const auto found = regionSaveSuccessWaiters.find(sceneID); found != regionSaveSuccessWaiters.end()) {
        success = std::move(found->second);
        regionSaveSuccessWaiters.erase(found);
    }
    if (const auto found = regionSaveFailureWaiters.find(sceneID); found != regionSaveFailureWaiters.end()) {
        failure = std::move(found->second);
        regionSaveFailureWaiters.erase(found);
    }
    for (const std::function<void()>& waiter : succeeded ? success : failure) {
        if (waiter) {
            waiter();
        }
    }
}

void AppModel::setRegionEnabled(const std::string& sceneID, const std::string& regionID, bool enabled) {
    const std::optional<records::Scene> known = scene(sceneID);
    std::vector<records::SceneRegion> regions =
        known && known->regions ? *known->regions : std::vector<records::SceneRegion>{};
    const auto found = std::find_if(regions.begin(), regions.end(),
                                    [&](const records::SceneRegion& r) { return r.id == regionID; });
    if (found == regions.end()) {
        return;
    }
    found->enabled = enabled;
    saveRegions(sceneID, std::move(regions));
}

void AppModel::deleteRegion(const std::string& sceneID, const std::string& regionID) {
    const std::optional<records::Scene> known = scene(sceneID);
    if (!known) {
        // Without the scene's regions at hand the list sent would erase all of them.
        platform::detach(deleteRegionOfUnreadScene(sceneID, regionID));
        return;
    }
    std::vector<records::SceneRegion> kept;
    for (const records::SceneRegion& region : known->regions.value_or(std::vector<records::SceneRegion>{})) {
        if (region.id != regionID) {
            kept.push_back(region);
        }
    }
    saveRegions(sceneID, std::move(kept));
}

void AppModel::confirmDeleteRegion(const std::string& sceneID, const std::string& regionID) {
    // A saved region goes from the engine at once and no undo brings it back: the operator says so
    // first, as for an event. Without anyone to ask, nothing is deleted.
    if (!dialogs) {
        return;
    }
    std::string name = regionID;
    if (const std::optional<records::Scene> known = scene(sceneID); known && known->regions) {
        for (const records::SceneRegion& region : *known->regions) {
            if (region.id == regionID) {
                name = region.label && !region.label->empty() ? *region.label : std::string("(sem nome)");
            }
        }
    }
    AlertRequest alert;
    alert.style = AlertRequest::Style::warning;
    alert.message = "Excluir “" + name + "”?";
    alert.informativeText = "A área sai desta cena no motor agora, e não há como desfazer. Os eventos já "
                            "gravados guardam a versão da máscara em que foram detectados.";
    alert.buttons = {"Excluir", "Cancelar"};
    const connection::EndpointGeneration asked = epochs.current;
    QPointer<QObject> alive(&lifetime_);
    const std::shared_ptr<ModelDialogs> asking = dialogs;
    const int answer = asking->runAlert(alert);
    // The question ran a nested event loop: the answer holds only for the engine it was asked about.
    if (!alive || answer != 0 || epochs.current != asked) {
        return;
    }
    deleteRegion(sceneID, regionID);
}

QCoro::Task<void> AppModel::deleteRegionOfUnreadScene(std::string sceneID, std::string regionID) {
    const platform::Guard alive(&lifetime_);
    // A scene that could not be read was announced by its read; nothing is saved for it.
    if (co_await platform::awaitGuarded(loadScene(sceneID), alive) && scene(sceneID)) {
        deleteRegion(sceneID, regionID);
    }
}

} // namespace orvane::app
