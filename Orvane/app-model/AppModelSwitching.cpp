// Changing the engine the model follows, and reconnecting to the same one. Each connection has its
// own endpoint generation; whatever was started for an earlier one is dropped when it answers.

#include "app-model/AppModel.h"
#include "app-model/ClipCache.h"
#include "platform/Async.h"

namespace orvane::app {

void AppModel::selectProfile(const std::string& id) {
    if (id == selectedProfileID.peek() && connection.peek().isConnected()) {
        return;
    }
    if (!store->profile(id)) {
        return;
    }
    switchEndpoint([this, id] {
        store->select(id);
        selectedProfileID.set(id);
        profiles.set(store->profiles());
        const connection::ProcessorProfile chosen = store->profile(id).value_or(store->localProfile());
        notify("Processador: " + chosen.name + ". O processador anterior continua " +
                   "trabalhando; este aplicativo apenas deixou de acompanhá-lo.",
               notices::NoticeLevel::info);
    });
}

void AppModel::refreshProfiles() {
    profiles.set(store->profiles());
    if (store->profile(selectedProfileID.peek())) {
        return;
    }
    // The selected profile is gone: follow the store's selection. The selection changes as the
    // switch begins, so a switch that does not go ahead leaves the model naming the engine it still
    // follows.
    switchEndpoint([this] { selectedProfileID.set(store->selectedID()); });
}

void AppModel::refreshSession() {
    // The operator saved the selected profile or paired it again: its token may be sent again.
    withheldToken.reset();
    switchEndpoint([this] { profiles.set(store->profiles()); });
}

void AppModel::switchEndpoint(std::function<void()> applyChoice) {
    if (regionEditing.peek()) {
        // The switch goes ahead once the editor has closed: at once, after a discard or after a
        // successful save; never when the operator keeps editing or the save fails.
        QPointer<QObject> alive(&lifetime_);
        endRegionEdit([this, alive, applyChoice = std::move(applyChoice)] {
            if (alive) {
                performSwitch(applyChoice);
            }
        });
        return;
    }
    performSwitch(applyChoice);
}

void AppModel::performSwitch(const std::function<void()>& applyChoice) {
    applyChoice();
    stopStreams();
    notifier.forgetAnnounced();
    clearCatalogState();
    rebuildSession();
    connection.set(Connection::unknown());
    connectSoon();
}

void AppModel::clearCatalogState() {
    connection.set(Connection::unknown());
    health.set(std::nullopt);
    processor.set(std::nullopt);
    processorStatus.set(ProcessorStatus::unknown());
    discovery.set(std::nullopt);
    state.set(std::nullopt);
    sources.set({});
    events.set({});
    eventChanges.tell({EventListChange::Kind::replacedAll, {}});
    eventsTotal.set(0);
    eventsLoad.set(CatalogLoad::idle());
    eventsNextOffset.set(0);
    eventsLoadingMore.set(false);
    recordingEnabled.mutate([](AppliedSetting<bool>& setting) { setting.reset(); });
    detectionTuning.set(DetectionTuningDraft{});
    inspectorPinnedToRecent.set(true);
    liveTracks.set({});
    scenesBySource.set({});
    scenesByID.set({});
    patterns.set({});
    sceneReviews.set({});
    sceneContext.set(std::nullopt);
    reviewsByEvent.set({});
    tracksByEvent.set({});
    jobsByEvent.set({});
    narratorByEvent.set({});
    lastNarrator.set(std::nullopt);
    engineSettings.set(std::nullopt);
    providerConfig.set(std::nullopt);
    providerStatus.set(std::nullopt);
    storageReport.set(std::nullopt);
    validationRuns.set({});
    cameras.set(std::nullopt);
    camerasLoading.set(false);
    discovering.set(false);
    latestFrame.set(std::nullopt);
    lastFrameReceivedAt.set(std::nullopt);
    lastStars.set(std::nullopt);
    clearLiveCrop();
    selection.set(Selection::none());
    selectedSourceID.set(std::nullopt);
    eventsSourceFilter.set(std::nullopt);
    selectedPatternID.set(std::nullopt);
    selectedRunID.set(std::nullopt);
    memorySceneID.set(std::nullopt);
    syncedActiveSourceID.reset();
    lastSourceSyncAt.reset();
    reviewDrafts.set({});
    exportResult.set(std::nullopt);
    regionsSceneID.set(std::nullopt);
    reviewEventID.set(std::nullopt);
    cancelPlaybackFetch();
    playbackError.set(std::nullopt);
    replacePlayback(nullptr);
    replayByEvent.set({});
    replayUnavailable.set({});
    replayLoading.set({});
    replayTrackChoice.set({});
    replayFocusKey.clear();
    replayFocusValue.clear();
    replayCache_.clear();
    // A clip downloaded from the previous engine must never play for an event of the next one
    // that carries the same id.
    ClipCache::clearAll();
    launchNote.set(std::nullopt);
}

void AppModel::rebuildSession() {
    const connection::ProcessorProfile profile = selectedProfile();
    epochs.counter += 1;
    epochs.current = connection::EndpointGeneration{profile.id, profile.origin, epochs.counter};

    std::optional<QUrl> baseURL = profile.apiBaseURL();
    std::optional<std::string> token;
    if (baseURL) {
        // A token goes only to its own profile's address, and never to an engine that answered with
        // another identity.
        if (!tokenWithheld()) {
            token = store->token(profile);
        }
    } else {
        baseURL = builtInLocalProfile().apiBaseURL();
    }
    api.set(issueClient(baseURL.value_or(QUrl()), token, epochs.current, profile.isGateway()));
    linkedProcessors.set({});
}

void AppModel::connectSoon() {
    // Like any task started here, the connect begins on the next turn of the event loop.
    QPointer<QObject> alive(&lifetime_);
    QMetaObject::invokeMethod(
        &lifetime_,
        [this, alive] {
            if (alive) {
                platform::detach(connect());
            }
        },
        Qt::QueuedConnection);
}

void AppModel::reconnect() {
    const std::string scene = regionsSceneID.peek().value_or("");
    if (busy.peek().contains("regions-" + scene)) {
        // A region save of the edited scene is in flight: reconnect once it ends, however it ends.
        QPointer<QObject> alive(&lifetime_);
        auto later = [this, alive] {
            if (alive) {
                performReconnect();
            }
        };
        regionSaveSuccessWaiters[scene].push_back(later);
        regionSaveFailureWaiters[scene].push_back(later);
        return;
    }
    performReconnect();
}

void AppModel::performReconnect() {
    stopStreams();
    rebuildSession();
    connection.set(Connection::unknown());
    connectSoon();
}

} // namespace orvane::app
