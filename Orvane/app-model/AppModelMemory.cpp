// Scene memory: the chosen scene's rules, reviewed examples and context, and the rule changes.

#include "app-model/AppModel.h"
#include "platform/Async.h"
#include "records/Equality.h"
#include "records/Source.h"

#include <algorithm>
#include <string_view>

namespace orvane::app {

namespace {

// The failures of reading a scene's rules, settled by the next read that succeeds.
constexpr std::string_view rulesReadKey = "read-patterns";

} // namespace

QCoro::Task<void> AppModel::loadMemory(std::optional<TaskHandle::Token> token) {
    // The load goes on after a wait while the model still lives and its caller still wants it.
    const platform::Guard wanted(&lifetime_, [&token] { return !(token && token->cancelled()); });
    // Sources whose scenes were never listed are listed first, one after another.
    const std::vector<records::Source> listed = station.sources.peek();
    for (const records::Source& source : listed) {
        if (station.scenesBySource.peek().contains(source.id)) {
            continue;
        }
        if (!co_await platform::awaitGuarded(loadScenes(source.id), wanted, platform::passOn)) {
            co_return;
        }
    }
    if (!navigation.memorySceneID.peek()) {
        std::optional<std::string> chosen = currentSceneID();
        if (!chosen) {
            for (const auto& [sourceID, scenes] : station.scenesBySource.peek()) {
                if (!scenes.empty()) {
                    chosen = scenes.front().id;
                    break;
                }
            }
        }
        navigation.memorySceneID.set(chosen);
    }
    const std::optional<std::string> sceneID = navigation.memorySceneID.peek();
    if (!sceneID) {
        memory.patterns.set({});
        co_return;
    }

    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    // A load counts only while the scene it read is still the one shown: the operator may have
    // chosen another meanwhile, whose load then fills the fields.
    const platform::Guard shown(&lifetime_, [this, &token, client, sceneID] {
        return !(token && token->cancelled()) && isCurrent(*client) &&
               navigation.memorySceneID.peek() == sceneID;
    });
    // A failed read is told once; the next read that succeeds takes its notice off the screen and
    // out of the bell's count, as a repeated operation does.
    const platform::ErrorHandler unread = platform::exceptionHandler([this](const std::exception& error) {
        reportUnder(std::string(rulesReadKey), error, std::string("Padrões"));
    });
    platform::Guarded<std::vector<records::Pattern>> rules =
        co_await platform::awaitGuarded(client->patterns(*sceneID), shown, unread);
    if (!rules.answered()) {
        co_return;
    }
    if (rules) {
        memory.patterns.set(std::move(*rules));
        settleFailures(std::string(rulesReadKey));
    }
    // The reviewed examples and the context come with the rules when the engine has them; a scene
    // without them shows none (the failure goes to the log).
    platform::Guarded<std::vector<records::SceneReviewItem>> reviews =
        co_await platform::awaitGuarded(client->sceneReviews(*sceneID), wanted);
    if (!reviews.answered()) {
        co_return;
    }
    platform::Guarded<records::SceneContext> context =
        co_await platform::awaitGuarded(client->sceneContext(*sceneID), shown);
    if (!context.answered()) {
        co_return;
    }
    memory.sceneReviews.set(std::move(reviews).value_or(std::vector<records::SceneReviewItem>{}));
    memory.sceneContext.set(std::move(context).take());
}

void AppModel::patchPattern(const std::string& patternID, boost::json::object fields) {
    run("pattern-" + patternID, "Atualizar regra", true,
        [this, patternID,
         fields = std::move(fields)](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            const platform::Guarded<records::Pattern> answer = co_await platform::awaitGuarded(
                client->patchPattern(patternID, fields), current, GuardedOperation::toRunner);
            if (!answer) {
                co_return;
            }
            const records::Pattern& updated = *answer;
            const std::vector<records::Pattern>& held = memory.patterns.peek();
            const auto found = std::find_if(held.begin(), held.end(),
                                            [&](const records::Pattern& p) { return p.id == updated.id; });
            if (found == held.end()) {
                co_return;
            }
            const auto index = static_cast<std::size_t>(found - held.begin());
            memory.patterns.mutate([&](std::vector<records::Pattern>& list) { list[index] = updated; });
        });
}

void AppModel::forgetPattern(const std::string& patternID) {
    run("forget-" + patternID, "Esquecer regra", true,
        [this, patternID](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            if (co_await platform::awaitGuarded(client->forgetPattern(patternID), current,
                                                GuardedOperation::toRunner)) {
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
    GuardedOperation::runWithResult(
        guardedHost(), "newpattern",
        [this, sceneID,
         rule = std::move(rule)](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<bool> {
            const platform::Guard current = whileCurrent(client);
            const platform::Guard alive(&lifetime_);
            if (!co_await platform::awaitGuarded(client->createPattern(sceneID, rule), current,
                                                 GuardedOperation::toRunner)) {
                co_return false;
            }
            // The rule exists from here on: the sheet gets its answer even when the connection is
            // renewed during the reload, so that it cannot send the same rule again.
            if (!co_await platform::awaitGuarded(loadMemory(), alive, GuardedOperation::toRunner)) {
                co_return false;
            }
            notifyOutcome("Regra criada nesta cena.");
            co_return true;
        },
        [onResult = std::move(onResult)](std::optional<std::string> failure) {
            if (onResult) {
                onResult(std::move(failure));
            }
        },
        "Outra regra ainda está sendo criada. Espere a resposta do motor e crie de novo.");
}

} // namespace orvane::app
