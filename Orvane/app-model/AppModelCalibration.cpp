// New scenes and direction calibrations of a source, and the detector's validation runs.

#include "app-model/AppModel.h"
#include "connection/APIError.h"
#include "platform/Async.h"
#include "records/Equality.h"
#include "records/Source.h"

#include <algorithm>

namespace orvane::app {

namespace {

QCoro::Task<std::vector<records::Source>>
readCalibrationSources(std::shared_ptr<connection::APIClient> client) {
    const QByteArray bytes = co_await client->data("GET", "/sources");
    co_return client->decode<std::vector<records::Source>>(bytes);
}

// The run's identity as the engine gave it: the first of "id", "run_id", "job_id" and "path" holding
// a string. A run without one is known by the identity made when it was first read.
std::optional<std::string> engineRunID(const records::RawObject& run) {
    for (const char* key : {"id", "run_id", "job_id", "path"}) {
        const auto member = run.raw.find(key);
        if (member != run.raw.end()) {
            if (const std::string* text = member->second.stringValue()) {
                return *text;
            }
        }
    }
    return std::nullopt;
}

// What stays the same while an unnamed run goes on: the file it was started from and when.
bool sameStart(const records::RawObject& a, const records::RawObject& b) {
    for (const char* key : {"source_path", "created_at"}) {
        const auto first = a.raw.find(key);
        const auto second = b.raw.find(key);
        const bool inFirst = first != a.raw.end();
        if (inFirst != (second != b.raw.end()) || (inFirst && !(first->second == second->second))) {
            return false;
        }
    }
    return true;
}

// The new list, each run the engine gives no name keeping the identity it was shown and selected
// under: the one of an unchanged run held before, else of a held unnamed run started from the same
// file at the same time, whatever else of it changed (its state, its metrics). `held` is searched in
// its order, each of its runs lending its identity once.
std::vector<records::RawObject> keepingIdentities(std::vector<records::RawObject> fresh,
                                                  const std::vector<records::RawObject>& held) {
    std::vector<bool> taken(held.size(), false);
    std::vector<bool> settled(fresh.size(), false);
    for (std::size_t i = 0; i < held.size(); ++i) {
        taken[i] = engineRunID(held[i]).has_value();
    }
    const auto lend = [&](auto&& matches, bool sameContent) {
        for (std::size_t f = 0; f < fresh.size(); ++f) {
            if (settled[f] || engineRunID(fresh[f])) {
                continue;
            }
            for (std::size_t h = 0; h < held.size(); ++h) {
                if (!taken[h] && matches(held[h], fresh[f])) {
                    const std::string identity = held[h].id();
                    fresh[f] = sameContent
                                   ? held[h]
                                   : records::RawObject(std::move(fresh[f].raw), [&] { return identity; });
                    taken[h] = true;
                    settled[f] = true;
                    break;
                }
            }
        }
    };
    lend([](const records::RawObject& a, const records::RawObject& b) { return a == b; }, true);
    lend(sameStart, false);
    return fresh;
}

} // namespace

QCoro::Task<bool> AppModel::reloadScenesAndSources(std::shared_ptr<connection::APIClient> client,
                                                   std::string sourceID) {
    const platform::Guard alive(&lifetime_);
    if (!co_await platform::awaitGuarded(loadScenes(sourceID), alive, GuardedOperation::toRunner)) {
        co_return false;
    }
    // A source list that could not be read leaves the one held (the failure goes to the log).
    const platform::Guard current = whileCurrent(client);
    platform::Guarded<std::vector<records::Source>> listed =
        co_await platform::awaitGuarded(readCalibrationSources(client), current);
    if (listed.gone()) {
        co_return false;
    }
    if (listed) {

        station.sources.set(std::move(*listed));
    }
    co_return true;
}

void AppModel::newScene(const std::string& sourceID, const std::string& label) {
    run("newscene", "Nova cena", true,
        [this, sourceID, label](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            if (!co_await platform::awaitGuarded(client->newScene(sourceID, label), current,
                                                 GuardedOperation::toRunner)) {
                co_return;
            }
            co_await reloadScenesAndSources(client, sourceID);
        });
}

void AppModel::saveCalibration(const std::string& sourceID, boost::json::object values) {
    run("calib", "Calibração", true,
        [this, sourceID,
         values = std::move(values)](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            if (!co_await platform::awaitGuarded(client->newCalibration(sourceID, values), current,
                                                 GuardedOperation::toRunner)) {
                co_return;
            }
            if (co_await reloadScenesAndSources(client, sourceID)) {
                notifyOutcome("Nova versão de calibração registrada (aproximada).");
            }
        });
}

QCoro::Task<void> AppModel::loadValidationRuns() {
    co_await readValidationRuns(std::vector<records::RawObject>());
}

QCoro::Task<void> AppModel::readValidationRuns(std::vector<records::RawObject> alsoHeld) {
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    const platform::Guard current = whileCurrent(client);
    // A read-only key does not read the runs: the tab says so; that is no failure to report.
    const platform::ErrorHandler failed = platform::exceptionHandler([this](const std::exception& error) {
        if (!connection::APIError::isReadOnlyRefusal(error)) {
            report(error, std::string("Validação"));
        }
    });
    platform::Guarded<std::vector<records::RawObject>> runs =
        co_await platform::awaitGuarded(client->validationRuns(), current, failed);
    if (runs) {
        std::vector<records::RawObject> held = std::move(alsoHeld);
        held.insert(held.end(), station.validationRuns.peek().begin(), station.validationRuns.peek().end());
        station.validationRuns.set(keepingIdentities(std::move(*runs), held));
    }
}

void AppModel::startValidation(const std::string& path, bool fast, bool annotate) {
    run("validation", "Validação", true,
        [this, path, fast, annotate](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            const platform::Guarded<records::RawObject> answer = co_await platform::awaitGuarded(
                client->startValidation(path, fast, annotate), current, GuardedOperation::toRunner);
            if (!answer) {
                co_return;
            }
            const records::RawObject& started = *answer;
            navigation.selectedRunID.set(started.id());
            // The run is listed once the engine lists it; when the engine gives it no name, the
            // list takes the identity it was selected under from it.
            std::vector<records::RawObject> alsoHeld;
            alsoHeld.push_back(started);
            co_await readValidationRuns(std::move(alsoHeld));
        });
}

QCoro::Task<void> AppModel::refreshValidationRun(std::string runID) {
    const std::vector<records::RawObject>& held = station.validationRuns.peek();
    const auto found = std::find_if(held.begin(), held.end(),
                                    [&](const records::RawObject& run) { return run.id() == runID; });
    if (found == held.end()) {
        co_return;
    }
    const std::optional<std::string> engineID = engineRunID(*found);
    if (!engineID) {
        co_return;
    }
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    // A run that could not be read again stays as shown (the failure goes to the log).
    const platform::Guard current = whileCurrent(client);
    const platform::Guarded<records::RawObject> fresh =
        co_await platform::awaitGuarded(client->validationRun(*engineID), current);
    if (!fresh) {
        co_return;
    }
    station.validationRuns.mutate([&](std::vector<records::RawObject>& runs) {
        for (records::RawObject& run : runs) {
            if (run.id() == runID) {
                // An answer without an id key goes on under the identity the run was shown with.
                run = records::RawObject(fresh->raw, [&] { return runID; });
                break;
            }
        }
    });
}

} // namespace orvane::app
