// The scenes of the engine's sources held in the model, and the one writer of a scene's regions
// with the waiters that learn when a save of a scene ends.

#include "app-model/AppModel.h"
#include "platform/Async.h"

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
    // Every save that was asked for ends once for its caller and the scene's waiters: a success that
    // counts runs `then`, anything else (a failure, an answer for a processor no longer in use, a
    // save that could not start) runs `onFailure`.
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
            const platform::ErrorHandler refused = [failed](std::exception_ptr failure) {
                (*failed)();
                std::rethrow_exception(std::move(failure));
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
        [failed] { (*failed)(); });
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

QCoro::Task<void> AppModel::deleteRegionOfUnreadScene(std::string sceneID, std::string regionID) {
    const platform::Guard alive(&lifetime_);
    // A scene that could not be read was announced by its read; nothing is saved for it.
    if (co_await platform::awaitGuarded(loadScene(sceneID), alive) && scene(sceneID)) {
        deleteRegion(sceneID, regionID);
    }
}

} // namespace orvane::app
