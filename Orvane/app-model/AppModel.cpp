/*
 * Builds the application model, wires its parts together and tears it down. The constructor
 * installs the hooks and watches first, then fills the link state from the selected profile,
 * issues the first API client and gives both streams their request builders and callbacks; it
 * starts neither stream. From then on, changes to the client, preferences or processor renew the
 * snapshot the stream threads read, while connection and state assignments feed the sleep guard
 * and the launch follow-up. Engine writes pass through the two run methods, which refuse them
 * while the token is withheld and otherwise hand them to the guarded runner.
 */
#include "app-model/AppModel.h"

#include "connection/KeychainTokenStore.h"
#include "connection/UserDefaultsStore.h"
#include "local-engine/AppIdentity.h"
#include "platform/EspeakSynthesizer.h"
#include "platform/FreedesktopNotificationCenter.h"
#include "platform/LogindIdleInhibitor.h"
#include "platform/OperatorPress.h"

#include <QSettings>
#include <algorithm>

namespace orvane::app {

namespace {

std::unique_ptr<connection::ProcessorStore>
standardStore(std::shared_ptr<connection::KeyValueStore> defaults) {
    using connection::ProcessorStore;
    // One service name serves both the token store and the lookup of the legacy token, so the two
    // address the same keychain service.
    const std::string service = local_engine::AppIdentity::bundleID();
    // Owned by this function and gone when it returns, so whatever fromDefaults builds must not
    // keep a reference to it.
    const std::unique_ptr<QSettings> legacyDefaults = connection::UserDefaultsStore::standardDefaults();
    return std::make_unique<ProcessorStore>(std::move(defaults),
                                            std::make_shared<connection::KeychainTokenStore>(service),
                                            local_engine::AppIdentity::defaultLocalOrigin(),
                                            ProcessorStore::LegacyConnection::fromDefaults(*legacyDefaults),
                                            ProcessorStore::keychainLegacyToken(service));
}

std::shared_ptr<connection::KeyValueStore> standardDefaults() {
    return std::make_shared<connection::UserDefaultsStore>(connection::UserDefaultsStore::standardDefaults());
}

} // namespace

AppModel& AppModel::shared() {
    // Never destroyed: the model lives as long as the process.
    static AppModel* const model = [] {
        // The store and the model share this one object, so profiles and client preferences go
        // through the same defaults. It is passed by copy to standardStore because it is needed
        // again for the services.
        std::shared_ptr<connection::KeyValueStore> defaults = standardDefaults();
        return new AppModel(standardStore(defaults), Services{nullptr, defaults});
    }();
    return *model;
}

connection::ProcessorProfile AppModel::builtInLocalProfile() {
    return connection::ProcessorProfile::builtInLocal(local_engine::AppIdentity::defaultLocalOrigin());
}

// Each service left null falls back to the system implementation, except dialogs, which stays null
// until it is set later. The basis is built before the members, so settings can already load from
// defaults_ and the streams can take clock_. Members initialize in their declaration order,
// whatever the order written here.
AppModel::AppModel(std::unique_ptr<connection::ProcessorStore> givenStore, Services services)
    : AppModelBasis(services.clock != nullptr ? *services.clock : platform::Clock::system(),
                    services.defaults ? std::move(services.defaults) : standardDefaults())
    , settings(ClientPrefs::load(*defaults_))
    , store(std::move(givenStore))
    , sse(clock_)
    , preview(clock_)
    , narratorSpeaker(services.speech ? std::move(services.speech)
                                      : std::make_shared<platform::EspeakSynthesizer>())
    , dialogs(std::move(services.dialogs))
    , sleepGuard(services.idleInhibitor ? std::move(services.idleInhibitor)
                                        : std::make_shared<platform::LogindIdleInhibitor>(),
                 clock_)
    , notificationCenter_(services.notifications
                              ? std::move(services.notifications)
                              : std::make_shared<platform::FreedesktopNotificationCenter>())
    , notifier(*notificationCenter_, clock_)
    , toasts_(noticeBoard.notices, noticeBoard.toastIDs, dismissTasks, clock_, &lifetime_) {
    link.connection.setHook([this] { connectionOrStateAssigned(); });
    link.state.setHook([this] {
        // Hooks run on unchanged assignments too, so an equal state arriving again still moves
        // this time forward: it tells when the state was last received, not when it last differed.
        stateAssignedAt = clock_.monotonicNow();
        connectionOrStateAssigned();
    });
    // The stream threads read the client's endpoint and the preview preferences from a snapshot,
    // renewed whenever the client is replaced, the preferences change, or an identity answer may
    // have made the client read-only.
    apiWatch_ = link.api.onChange([this] {
        // A new client can bring a new endpoint generation, so the snapshot is renewed and setting
        // requests sent under the old scope are ended together.
        publishStreamSnapshot();
        endStaleSettingFlights();
    });
    prefsWatch_ = settings.prefs.onChange([this] { publishStreamSnapshot(); });
    processorWatch_ = link.processor.onChange([this] { publishStreamSnapshot(); });
    stateWatch_ = link.state.onChange([this] {
        endStaleSettingFlights();
        noteRegionSceneShown();
    });
    connectionWatch_ = link.connection.onChange([this] { noteEngineReach(); });
    silenceWatch_ = link.engineNotAnswering.onChange([this] { noteEngineReach(); });
    // These counters tell the replay cache when its entries are out of date. They start at 1 while
    // a fresh cache entry holds 0, so a new entry can't pass for current; the first change raises
    // the counter to 2.
    replayWatch_ = review.replayByEvent.onChange([this] { ++replayVersion_; });
    tracksWatch_ = catalog.tracksByEvent.onChange([this] { ++tracksVersion_; });

    link.profiles.set(store->profiles());
    link.selectedProfileID.set(store->selectedID());

    // The guard must hold this generation before link.api is set below, since that assignment
    // triggers the check for stale setting requests, which compares against the current
    // generation. Counter 1 is given both to the generation and to the guard as the last one
    // handed out.
    const connection::ProcessorProfile selected = store->selected();
    const connection::EndpointGeneration generation{selected.id, selected.origin, 1};
    epochs = connection::GenerationGuard{generation, 1};

    // A profile whose origin is no engine address is reached at the default local address, and then
    // without its token: a token goes only to its own profile's address.
    std::optional<QUrl> baseURL = selected.apiBaseURL();
    std::optional<std::string> token;
    if (baseURL) {
        token = store->token(selected);
    } else {
        baseURL = builtInLocalProfile().apiBaseURL();
    }
    // An empty URL is used if even the default local address gives none, so a client exists in
    // either case. A gateway profile gets a read-only client.
    link.api.set(issueClient(baseURL.value_or(QUrl()), token, generation, selected.isGateway()));

    navigation.showSidebar.set(settings.prefs.peek().showSidebar);
    // A write's claim tells a repeated press from a new one by the operator's presses.
    platform::OperatorPress::watch();

    // Turns null once lifetime_ is destroyed. The callbacks below hold a copy and test it before
    // touching the model, because one may be delivered after the model has gone.
    QPointer<QObject> alive(&lifetime_);
    // Captures the shared request builder and not the model, because it runs on the stream's
    // thread. The builder stays valid there even if the model is destroyed meanwhile.
    sse.makeRequest = [requests = streamRequests_] { return requests->eventStreamRequest(); };
    // The stream's thread reads each message into its record; this thread only applies records.
    sse.onRecord = [this, alive](const QString&, records::StreamRecord&& record) {
        if (alive) {
            applyStreamRecord(std::move(record));
        }
    };
    sse.onConnected = [this, alive](bool connected) {
        if (alive) {
            noteEventStreamConnected(connected);
        }
    };
    preview.makeRequest = [requests = streamRequests_] { return requests->previewRequest(); };
    preview.onFrame = [this, alive](const connection::PreviewFrame& frame,
                                    const connection::PreviewCarry& carried) {
        if (alive) {
            handleFrame(frame, carried);
        }
    };
    preview.onConnected = [this, alive](bool connected) {
        if (alive) {
            link.previewConnected.set(connected);
            // Only a connection counts as activity; a drop must not restart the measure of how
            // long the streams have been silent.
            if (connected) {
                noteStreamActivity();
            }
        }
    };

    // A click counts only for a notification of the connection current at that moment.
    notifier.setClickHandler([this] { return epochs.current; },
                             [this, alive](const std::string& id) {
                                 if (!alive) {
                                     return;
                                 }
                                 // The window comes forward before the event is revealed. Without
                                 // a shell callback the event is still selected in the model.
                                 if (openMainWindow) {
                                     openMainWindow();
                                 }
                                 revealEvent(id);
                             });

    // Ensures a snapshot exists before the constructor returns, without relying on a watch having
    // fired.
    publishStreamSnapshot();
}

AppModel::~AppModel() {
    // From here on the stream threads build no request.
    streamRequests_->clear();
    // A task still waiting for an answer holds its client, and with it transfers that read the
    // model's clock: they end now, and the tasks, once resumed, find the model gone.
    for (const std::weak_ptr<connection::APIClient>& issued : issuedClients_) {
        if (const std::shared_ptr<connection::APIClient> client = issued.lock()) {
            client->cancelAll();
        }
    }
    // These callbacks capture the model, so they are released while the members they use still
    // exist.
    apiWatch_.reset();
    prefsWatch_.reset();
    stateWatch_.reset();
    processorWatch_.reset();
}

std::shared_ptr<connection::APIClient> AppModel::issueClient(QUrl baseURL, std::optional<std::string> token,
                                                             connection::EndpointGeneration generation,
                                                             bool readOnly) {
    // Drops entries whose client has ended, so the list does not grow with each switch of profile.
    // With three entries of which two have expired, one remains and the new client makes two.
    std::erase_if(issuedClients_,
                  [](const std::weak_ptr<connection::APIClient>& issued) { return issued.expired(); });
    auto client = std::make_shared<connection::APIClient>(std::move(baseURL), std::move(token),
                                                          std::move(generation), readOnly, clock_);
    // Kept as a weak reference: the list lets the destructor cancel calls but does not prolong a
    // client's life.
    issuedClients_.push_back(client);
    return client;
}

// The client, the generation and the read-only flag are given as functions, so the runner reads
// their values when it asks and can notice a switch made while an operation waits.
GuardedOperation::Host AppModel::guardedHost() {
    return GuardedOperation::Host{
        busyKeys.busy,
        &lifetime_,
        [this] { return link.api.peek(); },
        [this] { return epochs.current; },
        [this] { return isReadOnly(); },
        [this](const std::string& text, notices::NoticeLevel level) { notify(text, level); },
        [this](const std::exception& error, const std::optional<std::string>& context) {
            report(error, context);
        },
    };
}

// The refusal comes before the runner is involved, so nothing is sent; the caller gets false and
// whenNotRun, if given, learns the reason. Operations that only read pass this check even while
// the token is withheld.
bool AppModel::run(const std::string& key, const std::optional<std::string>& context, bool requiresWrite,
                   GuardedOperation::Body body, GuardedOperation::Unrun whenNotRun) {
    if (requiresWrite && tokenWithheld()) {
        notify(std::string(LinkState::withheldWriteWarning), notices::NoticeLevel::warning);
        if (whenNotRun) {
            whenNotRun(GuardedOperation::NotRun::writesWithheld);
        }
        return false;
    }
    // The errors an operation reported go once the same operation succeeds: what they told of is
    // mended, so their toasts leave and the bell no longer counts them (they stay in the history).
    GuardedOperation::Host host = guardedHost();
    // The key is captured by copy, since the operation may finish after the caller's string has
    // gone.
    host.report = [this, key](const std::exception& error, const std::optional<std::string>& context) {
        reportUnder(key, error, context);
    };
    host.succeeded = [this, key] { settleFailures(key); };
    return GuardedOperation::run(std::move(host), key, context, requiresWrite, std::move(body),
                                 std::move(whenNotRun));
}

void AppModel::reportUnder(const std::string& key, const std::exception& error,
                           const std::optional<std::string>& context) {
    const QUuid id = report(error, context);
    std::vector<QUuid>& reported = failureToasts_[key];
    // Reporting can return the id of a notice already kept, so each id is listed once: ids A, A, B
    // leave A and B.
    if (std::find(reported.begin(), reported.end(), id) == reported.end()) {
        reported.push_back(id);
    }
}

void AppModel::settleFailures(const std::string& key) {
    if (const auto failed = failureToasts_.find(key); failed != failureToasts_.end()) {
        // The list is moved out and its entry erased before a toast is settled, so the loop does
        // not depend on the map staying unchanged.
        const std::vector<QUuid> reported = std::move(failed->second);
        failureToasts_.erase(failed);
        for (const QUuid& id : reported) {
            toasts_.settle(id);
        }
    }
}

// Takes a key already claimed by the caller. The host is used as it stands, so failures here are
// not remembered by key, and a success does not settle earlier ones, unlike in the overload that
// takes a key.
bool AppModel::run(BusyClaim held, const std::optional<std::string>& context, bool requiresWrite,
                   GuardedOperation::Body body, GuardedOperation::Unrun whenNotRun) {
    if (requiresWrite && tokenWithheld()) {
        notify(std::string(LinkState::withheldWriteWarning), notices::NoticeLevel::warning);
        if (whenNotRun) {
            whenNotRun(GuardedOperation::NotRun::writesWithheld);
        }
        return false;
    }
    return GuardedOperation::run(guardedHost(), std::move(held), context, requiresWrite, std::move(body),
                                 std::move(whenNotRun));
}

std::optional<BusyClaim> AppModel::claim(std::string key) {
    return BusyClaim::take(busyKeys.busy, &lifetime_, std::move(key));
}

void AppModel::publishStreamSnapshot() {
    const std::shared_ptr<connection::APIClient>& client = link.api.peek();
    // Without a client the builders must have nothing to build from, or a stream could go on using
    // the previous endpoint.
    if (!client) {
        streamRequests_->clear();
        return;
    }
    const ClientPrefs& current = settings.prefs.peek();
    streamRequests_->publish(StreamRequests::Snapshot{connection::StreamEndpoint::of(*client),
                                                      current.previewFPS, current.previewMaxWidth});
}

// The watch is updated before syncSleepGuard, which acts on its verdict. With a remote engine
// selected the watch is left alone, because the local probe writes it then.
void AppModel::connectionOrStateAssigned() {
    if (engineIsLocal()) {
        // Built anew each time, so nothing of the previous watch lingers. If the link drops while
        // link.state still says the engine captures, connected becomes false and the capture state
        // stays unset.
        LocalCaptureWatch watch;
        watch.connected = link.connection.peek().isConnected();
        const std::optional<records::EngineState>& engine = link.state.peek();
        if (watch.connected && engine && engine->capture) {
            watch.captureState = engine->capture->state;
        }
        localCaptureWatch = watch;
    }
    syncSleepGuard();
    followLaunchedEngine();
    settlePastWarnings();
}

// The model implements each operations interface itself, hence the repeated *this. Designated
// initializers must follow the order in which ModelView declares its fields, so a new part goes in
// at the same place in both.
ModelView AppModel::view() {
    return ModelView{.link = link,
                     .linkOps = *this,
                     .launch = launch,
                     .launchOps = *this,
                     .noticeBoard = noticeBoard,
                     .noticesOps = *this,
                     .navigation = navigation,
                     .navigationOps = *this,
                     .catalog = catalog,
                     .catalogOps = *this,
                     .station = station,
                     .stationOps = *this,
                     .picture = picture,
                     .pictureOps = *this,
                     .review = review,
                     .reviewOps = *this,
                     .settings = settings,
                     .settingsOps = *this,
                     .regionEditor = regionEditor,
                     .regionEditorOps = *this,
                     .memory = memory,
                     .memoryOps = *this,
                     .busyKeys = busyKeys,
                     .busyOps = *this};
}

} // namespace orvane::app
