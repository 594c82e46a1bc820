// New scenes and direction calibrations of a source, and the detector's validation runs.

#include "app-model/AppModel.h"
#include "platform/Async.h"

#include <QPointer>
#include <algorithm>

namespace orvane::app {

namespace {

QCoro::Task<std::vector<records::Source>> readSources(std::shared_ptr<connection::APIClient> client) {
    const QByteArray bytes = co_await client->data("GET", "/sources");
    co_return client->decode<std::vector<records::Source>>(bytes);
}

// The run's identity as the engine gave it: "id", "run_id" or "job_id" holding a string. A run
// known only by its file path, or by nothing, has none that a request may carry.
std::optional<std::string> engineRunID(const records::RawObject& run) {
    for (const char* key : {"id", "run_id", "job_id"}) {
        const auto member = run.raw.find(key);
        if (member != run.raw.end()) {
            if (const std::string* text = member->second.stringValue()) {
                return *text;
            }
        }
    }
    return std::nullopt;
}

// The new list, each run that reads exactly as one already held kept as that object, so that a run
// the engine gives no id keeps the identity it was shown and selected under.
std::vector<records::RawObject> keepingIdentities(std::vector<records::RawObject> fresh,
                                                  const std::vector<records::RawObject>& held) {
    std::vector<bool> taken(held.size(), false);
    for (records::RawObject& run : fresh) {
        for (std::size_t i = 0; i < held.size(); ++i) {
            if (!taken[i] && held[i] == run) {
                run = held[i];
                taken[i] = true;
                break;
            }
        }
    }
    return fresh;
}

} // namespace

QCoro::Task<bool> AppModel::reloadScenesAndSources(std::shared_ptr<connection::APIClient> client,
                                                   std::string sourceID) {
    QPointer<QObject> alive(&lifetime_);
    co_await loadScenes(sourceID);
    if (!alive) {
        co_return false;
    }
    std::optional<std::vector<records::Source>> listed;
    try {
        listed = co_await readSources(client);
    } catch (...) {
    }
    if (!alive) {
        co_return false;
    }
    if (listed && isCurrent(*client)) {
        sources.set(std::move(*listed));
    }
    co_return true;
}

void AppModel::newScene(const std::string& sourceID, const std::string& label) {
    QPointer<QObject> alive(&lifetime_);
    run("newscene", "Nova cena", true,
        [this, alive, sourceID, label](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            co_await client->newScene(sourceID, label);
            if (!alive || !isCurrent(*client)) {
                co_return;
            }
            co_await reloadScenesAndSources(client, sourceID);
        });
}

void AppModel::saveCalibration(const std::string& sourceID, boost::json::object values) {
    QPointer<QObject> alive(&lifetime_);
    run("calib", "Calibração", true,
        [this, alive, sourceID,
         values = std::move(values)](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            co_await client->newCalibration(sourceID, values);
            if (!alive || !isCurrent(*client)) {
                co_return;
            }
            if (co_await reloadScenesAndSources(client, sourceID)) {
                notify("Nova versão de calibração registrada (aproximada).", notices::NoticeLevel::info);
            }
        });
}

QCoro::Task<void> AppModel::loadValidationRuns() {
    QPointer<QObject> alive(&lifetime_);
    const std::shared_ptr<connection::APIClient> client = api.peek();
    std::vector<records::RawObject> runs;
    try {
        runs = co_await client->validationRuns();
    } catch (const std::exception& error) {
        if (alive && isCurrent(*client)) {
            report(error, std::string("Validação"));
        }
        co_return;
    }
    if (alive && isCurrent(*client)) {
        validationRuns.set(keepingIdentities(std::move(runs), validationRuns.peek()));
    }
}

void AppModel::startValidation(const std::string& path, bool fast, bool annotate) {
    QPointer<QObject> alive(&lifetime_);
    run("validation", "Validação", true,
        [this, alive, path, fast,
         annotate](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            const records::RawObject started = co_await client->startValidation(path, fast, annotate);
            if (!alive || !isCurrent(*client)) {
                co_return;
            }
            selectedRunID.set(started.id());
            // The new run is held at once, so that the list read next keeps the identity it was
            // selected under also when the engine gives it none.
            const std::vector<records::RawObject>& held = validationRuns.peek();
            if (std::none_of(held.begin(), held.end(),
                             [&](const records::RawObject& run) { return run.id() == started.id(); })) {
                validationRuns.mutate(
                    [&](std::vector<records::RawObject>& runs) { runs.insert(runs.begin(), started); });
            }
            co_await loadValidationRuns();
        });
}

QCoro::Task<void> AppModel::refreshValidationRun(std::string runID) {
    QPointer<QObject> alive(&lifetime_);
    const std::vector<records::RawObject>& held = validationRuns.peek();
    const auto found = std::find_if(held.begin(), held.end(),
                                    [&](const records::RawObject& run) { return run.id() == runID; });
    if (found == held.end()) {
        co_return;
    }
    const std::optional<std::string> engineID = engineRunID(*found);
    if (!engineID) {
        co_return;
    }
    const std::shared_ptr<connection::APIClient> client = api.peek();
    std::optional<records::RawObject> fresh;
    try {
        fresh = co_await client->validationRun(*engineID);
    } catch (...) {
        co_return;
    }
    if (!alive || !isCurrent(*client)) {
        co_return;
    }
    validationRuns.mutate([&](std::vector<records::RawObject>& runs) {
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
