// Scene memory: the chosen scene's rules, reviewed examples and context, and the rule changes.

#include "app-model/AppModel.h"
#include "platform/Async.h"

#include <QPointer>
#include <algorithm>

namespace orvane::app {

QCoro::Task<void> AppModel::loadMemory(std::optional<TaskHandle::Token> token) {
    QPointer<QObject> alive(&lifetime_);
    // Whether the load goes on after a wait: the model still lives and its caller still wants it.
    const auto goesOn = [&] { return alive && !(token && token->cancelled()); };
    // Sources whose scenes were never listed are listed first, one after another.
    const std::vector<records::Source> listed = sources.peek();
    for (const records::Source& source : listed) {
        if (scenesBySource.peek().contains(source.id)) {
            continue;
        }
        co_await loadScenes(source.id);
        if (!goesOn()) {
            co_return;
        }
    }
    if (!memorySceneID.peek()) {
        std::optional<std::string> chosen = currentSceneID();
        if (!chosen) {
            for (const auto& [sourceID, scenes] : scenesBySource.peek()) {
                if (!scenes.empty()) {
                    chosen = scenes.front().id;
                    break;
                }
            }
        }
        memorySceneID.set(chosen);
    }
    const std::optional<std::string> sceneID = memorySceneID.peek();
    if (!sceneID) {
        patterns.set({});
        co_return;
    }

    const std::shared_ptr<connection::APIClient> client = api.peek();
    try {
        std::vector<records::Pattern> rules = co_await client->patterns(*sceneID);
        // A load counts only while the scene it read is still the one shown: the operator may have
        // chosen another meanwhile, whose load then fills the fields.
        if (!goesOn() || !isCurrent(*client) || memorySceneID.peek() != sceneID) {
            co_return;
        }
        patterns.set(std::move(rules));
    } catch (const std::exception& error) {
        if (!goesOn() || !isCurrent(*client) || memorySceneID.peek() != sceneID) {
            co_return;
        }
        report(error, std::string("Padrões"));
    }
    // The reviewed examples and the context come with the rules when the engine has them; a scene
    // without them shows none (the failure goes to the log).
    const platform::Guard model(&lifetime_);
    platform::Guarded<std::vector<records::SceneReviewItem>> reviews =
        co_await platform::awaitGuarded(client->sceneReviews(*sceneID), model);
    if (!goesOn()) {
        co_return;
    }
    platform::Guarded<records::SceneContext> context =
        co_await platform::awaitGuarded(client->sceneContext(*sceneID), model);
    if (!goesOn() || !isCurrent(*client) || memorySceneID.peek() != sceneID) {
        co_return;
    }
    sceneReviews.set(std::move(reviews).value_or(std::vector<records::SceneReviewItem>{}));
    sceneContext.set(std::move(context));
}

void AppModel::patchPattern(const std::string& patternID, boost::json::object fields) {
    QPointer<QObject> alive(&lifetime_);
    run("pattern-" + patternID, "Atualizar regra", true,
        [this, alive, patternID,
         fields = std::move(fields)](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            const records::Pattern updated = co_await client->patchPattern(patternID, fields);
            if (!alive || !isCurrent(*client)) {
                co_return;
            }
            const std::vector<records::Pattern>& held = patterns.peek();
            const auto found = std::find_if(held.begin(), held.end(),
                                            [&](const records::Pattern& p) { return p.id == updated.id; });
            if (found == held.end()) {
                co_return;
            }
            const auto index = static_cast<std::size_t>(found - held.begin());
            patterns.mutate([&](std::vector<records::Pattern>& list) { list[index] = updated; });
        });
}

void AppModel::forgetPattern(const std::string& patternID) {
    QPointer<QObject> alive(&lifetime_);
    run("forget-" + patternID, "Esquecer regra", true,
        [this, alive, patternID](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            co_await client->forgetPattern(patternID);
            if (alive && isCurrent(*client)) {
                co_await loadMemory();
            }
        });
}

void AppModel::createPattern(const std::string& sceneID, const std::string& kind, const std::string& label,
                             boost::json::object params, ResultHandler onResult) {
    boost::json::object rule;
    rule["kind"] = kind;
    rule["label"] = label;
    rule["params"] = std::move(params);
    rule["origin"] = "human_review";
    QPointer<QObject> alive(&lifetime_);
    GuardedOperation::runWithResult(
        guardedHost(), "newpattern",
        [this, alive, sceneID,
         rule = std::move(rule)](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<bool> {
            co_await client->createPattern(sceneID, rule);
            if (!alive || !isCurrent(*client)) {
                co_return false;
            }
            // The rule exists from here on: the sheet gets its answer even when the connection is
            // renewed during the reload, so that it cannot send the same rule again.
            co_await loadMemory();
            if (!alive) {
                co_return false;
            }
            notify("Regra criada nesta cena.", notices::NoticeLevel::info);
            co_return true;
        },
        [onResult = std::move(onResult)](std::optional<std::string> failure) {
            if (onResult) {
                onResult(std::move(failure));
            }
        });
}

} // namespace orvane::app
