// Changing the engine the model follows, and reconnecting to the same one. Each connection has its
// own endpoint generation; whatever was started for an earlier one is dropped when it answers.

#include "app-model/AppModel.h"
#include "app-model/ClipCache.h"
#include "platform/Async.h"
#include "platform/FileError.h"
#include "records/Equality.h"
#include "records/Source.h"

namespace orvane::app {

void AppModel::selectProfile(const std::string& id) {
    if (id == link.selectedProfileID.peek() && link.connection.peek().isConnected()) {
        return;
    }
    if (!store->profile(id)) {
        return;
    }
    switchEndpoint([this, id] {
        if (const std::error_code failed = store->select(id)) {
            notify(
                "A escolha do processador vale só até o aplicativo ser fechado: ela não pôde ser guardada (" +
                    platform::FileError::reason(failed) + ").",
                notices::NoticeLevel::warning);
        }
        link.selectedProfileID.set(id);
        link.profiles.set(store->profiles());
        const connection::ProcessorProfile chosen = store->profile(id).value_or(store->localProfile());
        notify("Processador: " + chosen.name + ". O processador anterior continua " +
                   "trabalhando; este aplicativo apenas deixou de acompanhá-lo.",
               notices::NoticeLevel::info);
    });
}

void AppModel::refreshProfiles() {
    link.profiles.set(store->profiles());
    if (store->profile(link.selectedProfileID.peek())) {
        return;
    }
    // The selected profile is gone: follow the store's selection. The selection changes as the
    // switch begins, so a switch that does not go ahead leaves the model naming the engine it still
    // follows.
    switchEndpoint([this] { link.selectedProfileID.set(store->selectedID()); });
}

void AppModel::refreshSession() {
    // The operator saved the selected profile or paired it again: its token may be sent again.
    const bool sameProcessor = followsConfirmedProcessor();
    link.withheldToken.reset();
    if (sameProcessor) {
        // A new key or name for the processor already followed, at the same address: what the
        // operator has open (a review, a selection, the catalogue) stays, and only the connection is
        // made again, as a reconnect makes it. Whatever answers is still checked against the
        // identity the profile names.
        link.profiles.set(store->profiles());
        reconnect();
        return;
    }
    switchEndpoint([this] { link.profiles.set(store->profiles()); });
}

bool AppModel::followsConfirmedProcessor() const {
    const connection::ProcessorProfile profile = selectedProfile();
    const std::optional<records::ProcessorIdentity>& answered = link.processor.peek();
    return link.processorStatus.peek().kind() == ProcessorStatus::Kind::identified &&
           epochs.current.profileID == profile.id && epochs.current.origin == profile.origin && answered &&
           answered->id && !answered->id->empty() && profile.confirmedProcessorID == answered->id;
}

void AppModel::switchEndpoint(std::function<void()> applyChoice) {
    if (regionEditor.regionEditing.peek()) {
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
    link.connection.set(Connection::unknown());
    connectSoon();
}

void AppModel::clearCatalogState() {
    link.connection.set(Connection::unknown());
    link.health.set(std::nullopt);
    link.processor.set(std::nullopt);
    link.processorStatus.set(ProcessorStatus::unknown());
    clearEngineData();
    launch.launchNote.set(std::nullopt);
}

void AppModel::clearEngineData() {
    station.discovery.set(std::nullopt);
    link.state.set(std::nullopt);
    station.sources.set({});
    catalog.events.set({});
    deletedHere_.clear();
    catalog.eventChanges.tell({EventListChange::Kind::replacedAll, {}});
    catalog.eventsTotal.set(0);
    catalog.eventsLoad.set(CatalogLoad::idle());
    catalog.eventsNextOffset.set(0);
    catalog.eventsLoadingMore.set(false);
    settings.recordingEnabled.mutate([](AppliedSetting<bool>& setting) { setting.reset(); });
    settings.detectionTuning.set(DetectionTuningDraft{});
    navigation.inspectorPinnedToRecent.set(true);
    picture.liveTracks.set({});
    station.scenesBySource.set({});
    station.scenesByID.set({});
    memory.patterns.set({});
    memory.sceneReviews.set({});
    memory.sceneContext.set(std::nullopt);
    catalog.reviewsByEvent.set({});
    catalog.tracksByEvent.set({});
    catalog.jobsByEvent.set({});
    catalog.narratorByEvent.set({});
    catalog.lastNarrator.set(std::nullopt);
    settings.engineSettings.set(std::nullopt);
    settings.providerConfig.set(std::nullopt);
    settings.providerStatus.set(std::nullopt);
    settings.storageReport.set(std::nullopt);
    station.validationRuns.set({});
    station.cameras.set(std::nullopt);
    station.camerasLoading.set(false);
    station.discovering.set(false);
    picture.latestFrame.set(std::nullopt);
    picture.lastFrameReceivedAt.set(std::nullopt);
    picture.lastStars.set(std::nullopt);
    clearLiveCrop();
    navigation.selection.set(Selection::none());
    navigation.selectedSourceID.set(std::nullopt);
    navigation.eventsSourceFilter.set(std::nullopt);
    navigation.selectedPatternID.set(std::nullopt);
    navigation.selectedRunID.set(std::nullopt);
    navigation.memorySceneID.set(std::nullopt);
    syncedActiveSourceID.reset();
    lastSourceSyncAt.reset();
    review.reviewDrafts.set({});
    review.exportResult.set(std::nullopt);
    station.regionsSceneID.set(std::nullopt);
    navigation.reviewEventID.set(std::nullopt);
    cancelPlaybackFetch();
    review.playbackError.set(std::nullopt);
    replacePlayback(nullptr);
    review.replayByEvent.set({});
    review.replayUnavailable.set({});
    review.replayLoading.set({});
    review.replayTrackChoice.set({});
    replayFocusKey.clear();
    replayFocusValue.clear();
    replayCache_.clear();
    // A clip downloaded from the previous engine must never play for an event of the next one
    // that carries the same id.
    ClipCache::clearAll();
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
    link.api.set(issueClient(baseURL.value_or(QUrl()), token, epochs.current, profile.isGateway()));
    link.linkedProcessors.set({});
    link.linkedProcessorsFailure.set(nullptr);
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
    const std::string scene = station.regionsSceneID.peek().value_or("");
    if (busyKeys.busy.peek().contains("regions-" + scene)) {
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
    link.connection.set(Connection::unknown());
    connectSoon();
}

} // namespace orvane::app
