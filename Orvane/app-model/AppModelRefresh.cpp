// The full refresh after a connect, the source list kept in step with the engine's active source,
// and the servers linked into the engine.

#include "app-model/AppModel.h"
#include "connection/LinkedProcessorProfile.h"
#include "platform/Async.h"
#include "platform/Failure.h"
#include "records/Equality.h"
#include "records/EventsPage.h"
#include "records/Source.h"

#include <algorithm>
#include <chrono>

namespace orvane::app {

namespace {

constexpr std::int64_t firstPageSize = 300;
// Least time between the starts of two source reads made by syncActiveSource.
constexpr auto sourceSyncThrottle = std::chrono::milliseconds(5000);

// Takes the client by value, so the coroutine holds it for as long as the read waits.
QCoro::Task<std::vector<records::Source>>
readRefreshedSources(std::shared_ptr<connection::APIClient> client) {
    const QByteArray bytes = co_await client->data("GET", "/sources");
    co_return client->decode<std::vector<records::Source>>(bytes);
}

bool lists(const std::vector<records::Source>& sources, const std::string& id) {
    return std::any_of(sources.begin(), sources.end(), [&](const records::Source& s) { return s.id == id; });
}

} // namespace

// Reads state, sources and the first event page together, then the scenes of the active source
// and, unless the model is read-only, the settings and providers. Each part that fails leaves its
// old value in place without stopping the others.
QCoro::Task<void> AppModel::refreshAll() {
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    // What fails to be read stays as it was (the failure goes to the log).
    const platform::Guard current = whileCurrent(client);
    // The three first reads run at once.
    QCoro::Task<platform::Guarded<records::EngineState>> stateRead =
        platform::awaitGuarded(client->state(), current);
    QCoro::Task<platform::Guarded<std::vector<records::Source>>> sourcesRead =
        platform::awaitGuarded(readRefreshedSources(client), current);
    QCoro::Task<platform::Guarded<records::EventsPage>> pageRead =
        platform::awaitGuarded(client->events(std::nullopt, firstPageSize, 0), current);
    // A list already loaded keeps that state during the refresh, so it does not go back to loading
    // while its events are still held.
    if (const CatalogLoad::Kind kind = catalog.eventsLoad.peek().kind();
        kind == CatalogLoad::Kind::idle || kind == CatalogLoad::Kind::failed) {
        catalog.eventsLoad.set(CatalogLoad::loading());
    }
    platform::Guarded<records::EngineState> engine = co_await std::move(stateRead);
    platform::Guarded<std::vector<records::Source>> listed = co_await std::move(sourcesRead);
    platform::Guarded<records::EventsPage> page = co_await std::move(pageRead);
    // All three answers are in before the first field is written, so one that no longer counts
    // drops the whole set rather than leaving a mix.
    if (!engine.answered() || !listed.answered() || !page.answered()) {
        co_return;
    }

    if (engine) {
        link.state.set(std::move(*engine));
    }
    if (listed) {
        station.sources.set(std::move(*listed));
    }
    if (!page) {
        // The events held stay in the list; only the load state tells of the failure.
        catalog.eventsLoad.set(CatalogLoad::failed(std::string(catalogFailureText)));
    } else {
        std::vector<records::Event> items = page->items.value_or(std::vector<records::Event>{});
        const auto count = static_cast<std::int64_t>(items.size());
        catalog.events.set(std::move(items));
        catalog.eventChanges.tell({EventListChange::Kind::replacedAll, {}});
        catalog.eventsTotal.set(
            page->total.value_or(static_cast<std::int64_t>(catalog.events.peek().size())));
        // The number of items sent, which is where loadMoreEvents asks for the next page.
        catalog.eventsNextOffset.set(count);
        catalog.eventsLoad.set(CatalogLoad::loaded());
    }
    syncAppliedSettings();
    // Taken from the state held now, which is the earlier one if the state read failed.
    const std::optional<std::string> active =
        link.state.peek() ? link.state.peek()->activeSourceId : std::nullopt;
    // An existing choice is kept. Otherwise the active source comes first, then the first one
    // listed, and with no sources nothing is selected.
    if (!navigation.selectedSourceID.peek()) {
        if (active) {
            navigation.selectedSourceID.set(active);
        } else if (!station.sources.peek().empty()) {
            navigation.selectedSourceID.set(station.sources.peek().front().id);
        }
    }
    // Marks the active source as already in step, so syncActiveSource does not read the list again
    // at once. A source missing from the list is left unmarked, so that its read can still happen.
    if (active && lists(station.sources.peek(), *active)) {
        syncedActiveSourceID = active;
        lastSourceSyncAt = clock_.monotonicNow();
    }
    // The scenes of the active source, with the regions of the one the engine runs: the region
    // counts read them, and nothing else loads them while the source stays. Read alongside the
    // rest; the refresh ends once they are in.
    std::optional<QCoro::Task<void>> scenesRead;
    if (active) {
        scenesRead.emplace(loadScenes(*active));
    }

    // A read-only model skips settings and providers, but still waits for the scenes so that the
    // refresh ends with them in.
    if (isReadOnly()) {
        if (scenesRead) {
            co_await std::move(*scenesRead);
        }
        co_return;
    }
    platform::Guarded<records::EngineSettings> engineRead =
        co_await platform::awaitGuarded(client->settings(), current);
    // The model may be gone meanwhile: its client then starts nothing more.
    if (!engineRead.answered()) {
        co_return;
    }
    const platform::Guarded<records::ProvidersResponse> providers =
        co_await platform::awaitGuarded(client->providers(), current);
    if (!providers.answered()) {
        co_return;
    }
    if (engineRead) {
        // Stored before the calls below, because stopNarratorUnlessVoice decides from the settings
        // held: speech under way stops if the narrator is no longer set to voice.
        settings.engineSettings.set(std::move(*engineRead));
        syncAppliedSettings();
        stopNarratorUnlessVoice();
    }
    if (providers) {
        settings.providerConfig.set(providers->config);
        settings.providerStatus.set(providers->status);
    }
    if (scenesRead) {
        co_await std::move(*scenesRead);
    }
}

// Reads the source list again when the engine's active source is not yet in step with it. A call
// turned away by the checks is not queued; a later call has to try again.
void AppModel::syncActiveSource() {
    if (!link.connection.peek().isConnected()) {
        return;
    }
    const std::optional<records::EngineState>& engine = link.state.peek();
    if (!engine || !engine->activeSourceId) {
        return;
    }
    const std::string active = *engine->activeSourceId;
    // Being listed is not enough: a source that became active but was not synced still needs its
    // selection and scenes looked after.
    if (lists(station.sources.peek(), active) && syncedActiveSourceID == active) {
        return;
    }
    if (sourceSyncInFlight) {
        return;
    }
    const platform::MonotonicTime now = clock_.monotonicNow();
    // After a start at 10 s, a call at 13 s is turned away and one at 15 s goes through.
    // refreshAll sets the same time when it finds the active source listed.
    if (lastSourceSyncAt && now - *lastSourceSyncAt < sourceSyncThrottle) {
        return;
    }
    // Set before the coroutine is created, since it starts running at once and clears the flag
    // when it ends; setting it afterwards could leave it on for good.
    sourceSyncInFlight = true;
    lastSourceSyncAt = now;
    platform::detach(resyncSources(link.api.peek(), active));
}

QCoro::Task<void> AppModel::resyncSources(std::shared_ptr<connection::APIClient> client, std::string active) {
    QPointer<QObject> alive(&lifetime_);
    // Declared after `alive`, so it is destroyed before it and looks at it first.
    struct Done {
        const QPointer<QObject>& alive;
        bool& inFlight;
        // Runs on every way out, exceptions included. The flag is a reference into the model, so
        // it may be written only while the model lives.
        ~Done() {
            if (alive) {
                inFlight = false;
            }
        }
    } done{alive, sourceSyncInFlight};

    // A list that could not be read is asked for again at the next change (the failure goes to the log).
    const platform::Guard current = whileCurrent(client);
    platform::Guarded<std::vector<records::Source>> listed =
        co_await platform::awaitGuarded(readRefreshedSources(client), current);

    if (!listed) {
        co_return;
    }
    station.sources.set(std::move(*listed));
    // The new list is kept, but the source stays unmarked, so a later syncActiveSource reads again
    // once the throttle allows it.
    if (!lists(station.sources.peek(), active)) {
        co_return;
    }
    syncedActiveSourceID = active;
    const std::optional<std::string>& selected = navigation.selectedSourceID.peek();
    // The operator's choice stands while its source is still listed; a missing or vanished one
    // gives way to the active source.
    if (!selected || !lists(station.sources.peek(), *selected)) {
        navigation.selectedSourceID.set(active);
    }
    // Scenes already held are not read again. The sync counts as in flight until this load ends
    // too.
    if (!station.scenesBySource.peek().contains(active)) {
        co_await loadScenes(active);
    }
}

QCoro::Task<void> AppModel::refreshLinkedProcessors() {
    if (isReadOnly()) {
        co_return;
    }
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    // Copied before the wait, so the linked profiles are filed under the server that was asked,
    // even if another is selected meanwhile.
    const connection::ProcessorProfile server = selectedProfile();
    // A failure is kept for the sharing settings to show, and goes on to the caller.
    const platform::Guard current(&lifetime_, [this, client] { return isCurrent(*client) && !isReadOnly(); });
    const platform::ErrorHandler keepAndPassOn = [this, client](std::exception_ptr failure) {
        // The failure is kept with the generation of the client that was asked.
        link.linkedProcessorsFailure.set(
            std::make_shared<const LinkState::LinkedReadFailure>(client->generation(), failure));
        platform::throwOn(std::move(failure));
    };
    const platform::Guarded<QByteArray> bytes =
        co_await platform::awaitGuarded(client->data("GET", "/peers"), current, keepAndPassOn);
    if (!bytes) {
        co_return;
    }
    records::LinkedProcessors answer;
    try {
        // An answer that cannot be decoded takes the same path as a failed read, and the lists
        // held stay unchanged.
        answer = client->decode<records::LinkedProcessors>(*bytes);
    } catch (...) {
        keepAndPassOn(std::current_exception());
    }
    // The earlier failure is cleared only here, once an answer has been read and decoded.
    link.linkedProcessorsFailure.set(nullptr);
    link.linkedProcessors.set(answer.items);
    // The store takes in the linked profiles before refreshProfiles runs.
    store->syncLinkedProfiles(answer.items, server);
    refreshProfiles();
}

// Inside this method the name link means the parameter, not the model's connection state.
void AppModel::observeLinkedProcessor(const records::LinkedProcessor& link) {
    if (isReadOnly()) {
        return;
    }
    std::optional<connection::ProcessorProfile> profile = connection::profile(link, selectedProfile());
    if (!profile) {
        return;
    }
    try {
        // The profile is stored before it is selected, because selectedProfile looks ids up in the
        // store and falls back to the local profile for an unknown one. If storing fails, a notice
        // tells it and the selection stays as it was.
        store->upsert(*profile);
    } catch (const std::exception& error) {
        notify(std::string("Observar servidor vinculado: ") + error.what(), notices::NoticeLevel::error);
        return;
    }
    refreshProfiles();
    selectProfile(profile->id);
}

} // namespace orvane::app
