// Start-up, the connect sequence, the health tick and the identity check of the selected engine.

#include "app-model/AppModel.h"
#include "app-model/GuardedOperation.h"
#include "connection/APIError.h"
#include "connection/ProcessorEndpoint.h"
#include "platform/Async.h"
#include "records/Equality.h"

#include <chrono>

namespace orvane::app {

namespace {

constexpr auto healthInterval = std::chrono::milliseconds(6000);

// What a failed engine call reads as for the operator.
std::string errorDescription(const std::exception_ptr& failure) {
    return GuardedOperation::failureText(failure);
}

// Whether the engine answered 401 or 403: it refused the token it was given, or the lack of one.
bool refusesToken(const std::exception_ptr& failure) {
    const auto refusal = platform::failureAs<connection::APIError>(failure);
    return refusal && (refusal->status == 401 || refusal->status == 403);
}

} // namespace

void AppModel::start() {
    if (started) {
        return;
    }
    started = true;
    if (settings.prefs.peek().notificationsOn) {
        platform::detach(notifier.requestAuthorizationIfNeeded());
    }
    platform::detach(connect());
    platform::detach(refreshLocalSleepStateIfNeeded());
    QPointer<QObject> alive(&lifetime_);
    healthTimer = clock_.repeating(healthInterval, &lifetime_, [this, alive] {
        if (alive) {
            platform::detach(healthTick());
            platform::detach(refreshLocalSleepStateIfNeeded());
        }
    });
    ageTimer = clock_.repeating(std::chrono::seconds(1), &lifetime_, [this, alive] {
        if (alive) {
            link.ageTick.set(link.ageTick.peek() + 1);
        }
    });
    lastStreamActivityAt_ = clock_.monotonicNow();
    armSilenceCheck(streamSilenceLimit);
    scheduleAutomaticLaunch();
}

bool AppModel::isCurrent(const connection::APIClient& client) const {
    return client.generation() == epochs.current;
}

platform::Guard AppModel::whileCurrent(std::shared_ptr<connection::APIClient> client) const {
    return platform::Guard(&lifetime_, [this, client = std::move(client)] { return isCurrent(*client); });
}

std::optional<std::string> AppModel::addressProblem() const {
    const connection::ProcessorProfile profile = selectedProfile();
    // The engine on this computer always has an address: a local profile whose own address is
    // unusable is reached at the default one.
    if (profile.kind == connection::ProcessorKind::local || profile.apiBaseURL()) {
        return std::nullopt;
    }
    const connection::ProcessorEndpoint::ParseResult parsed =
        connection::ProcessorEndpoint::parse(profile.origin, profile.allowsInsecureHTTP);
    if (!parsed.ok()) {
        return parsed.problem().message();
    }
    return std::string(invalidAddressText);
}

void AppModel::stopStreams() {
    sse.stop();
    preview.stop();
    // A stopped stream reports no disconnection of its own.
    link.sseConnected.set(false);
    link.previewConnected.set(false);
}

QCoro::Task<platform::Guarded<records::Health>>
AppModel::checkHealth(std::shared_ptr<connection::APIClient> client) {
    const platform::Guard current(&lifetime_, [this, client] { return isCurrent(*client); });
    platform::Guarded<records::Health> answer = co_await platform::awaitGuarded(client->health(), current);
    if (answer.failed()) {
        // An engine that keeps its health behind the token still says the token was refused.
        if (refusesToken(answer.failure())) {
            link.processorStatus.set(ProcessorStatus::unauthorized());
        }
    } else if (answer) {
        link.health.set(*answer);
        noteHealthy(*answer);
    }
    co_return std::move(answer);
}

QCoro::Task<void> AppModel::connect() {
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    if (!link.connection.peek().isConnected()) {
        link.connection.set(Connection::connecting());
    }
    // A failed link stops both streams and leaves no picture of the engine behind.
    const auto dropLink = [this](std::string reason) {
        link.connection.set(Connection::disconnected(std::move(reason)));
        stopStreams();
        picture.lastStars.set(std::nullopt);
        picture.latestFrame.set(std::nullopt);
        picture.lastFrameReceivedAt.set(std::nullopt);
    };
    // A remote profile whose address no longer parses is not reached anywhere else in its place.
    if (std::optional<std::string> problem = addressProblem()) {
        dropLink(*problem);
        co_return;
    }

    const platform::Guard current = whileCurrent(client);
    const platform::Guarded<records::Health> checked = co_await checkHealth(client);
    if (checked.failed()) {
        dropLink(errorDescription(checked.failure()));
        co_return;
    }
    if (!checked) {
        co_return;
    }
    const bool wasConnected = link.connection.peek().isConnected();
    if (wasConnected && answersAnotherInstance(*link.health.peek())) {
        // Another engine took the address while the link was up: it is connected anew.
        reconnect();
        co_return;
    }
    const records::Health& answered = *link.health.peek();
    connectedInstance_ = EngineInstance{answered.instanceId, answered.dataDir};
    link.connection.set(Connection::connected());

    if (!co_await platform::awaitGuarded(loadProcessor(client), current)) {
        co_return;
    }
    if (!co_await platform::awaitGuarded(refreshAll(), current)) {
        co_return;
    }
    if (!isReadOnly()) {
        // A failure goes to the log, and the model keeps it for the sharing settings to show.
        if (!(co_await platform::awaitGuarded(refreshLinkedProcessors(), current)).answered()) {
            co_return;
        }
    }
    if (wasConnected) {
        co_return;
    }
    // An engine that answered with another identity gets no stream until the profile is paired again.
    if (tokenWithheld()) {
        co_return;
    }
    streamOpenedByConnect_ = true;
    sse.start();
    if (!picture.previewPaused.peek()) {
        preview.start();
    }
}

bool AppModel::answersAnotherInstance(const records::Health& answer) const {
    if (!connectedInstance_) {
        return false;
    }
    const EngineInstance& known = *connectedInstance_;
    if (known.instanceID && answer.instanceId && *known.instanceID != *answer.instanceId) {
        return true;
    }
    return known.dataDir && answer.dataDir && !samePath(*known.dataDir, *answer.dataDir);
}

void AppModel::noteEventStreamConnected(bool connected) {
    link.sseConnected.set(connected);
    if (!connected) {
        return;
    }
    noteStreamActivity();
    const bool cameBack = !streamOpenedByConnect_;
    streamOpenedByConnect_ = false;
    // The stream came back by itself after a drop: what answers now may be the same engine
    // restarted, or another one, and either way what it sent while the stream was away is missing.
    if (cameBack && link.connection.peek().isConnected()) {
        reconnect();
    }
}

QCoro::Task<void> AppModel::healthTick() {
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    switch (link.connection.peek().kind()) {
    case Connection::Kind::connecting:
        co_return;
    case Connection::Kind::unknown:
    case Connection::Kind::disconnected:
        co_await connect();
        co_return;
    case Connection::Kind::connected:
        break;
    }

    const platform::Guarded<records::Health> checked = co_await checkHealth(client);
    if (checked.failed()) {
        link.connection.set(Connection::disconnected(errorDescription(checked.failure())));
        stopStreams();
        picture.liveTracks.set({});
        co_return;
    }
    if (!checked) {
        co_return;
    }
    noteEngineAnswered();
    if (answersAnotherInstance(*link.health.peek())) {
        // The engine was restarted, or another one answers at this address: identity, catalogue
        // and state are read anew, on a new connection.
        reconnect();
        co_return;
    }
    if (link.sseConnected.peek()) {
        co_return;
    }
    const platform::Guard current(&lifetime_, [this, client] { return isCurrent(*client); });
    platform::Guarded<records::EngineState> polled =
        co_await platform::awaitGuarded(client->state(), current);
    if (!polled) {
        // An engine that answers its health but refuses the token now (restarted with another one
        // between two ticks) is checked again, so that its identity is never left confirmed.
        if (polled.failed() && refusesToken(polled.failure())) {
            co_await loadProcessor(client);
        }
        co_return;
    }
    link.state.set(std::move(*polled));
    syncActiveSource();
}

QCoro::Task<void> AppModel::loadProcessor(std::shared_ptr<connection::APIClient> client) {
    const platform::Guard current(&lifetime_, [this, client] { return isCurrent(*client); });
    const auto refused = [this](std::exception_ptr failure) {
        link.processor.set(std::nullopt);
        if (refusesToken(failure)) {
            link.processorStatus.set(ProcessorStatus::unauthorized());
            return;
        }
        const auto refusal = platform::failureAs<connection::APIError>(failure);
        link.processorStatus.set(ProcessorStatus::unavailable(refusal && refusal->status == 404
                                                                  ? std::string(processorEndpointMissingText)
                                                                  : GuardedOperation::failureText(failure)));
    };
    const platform::Guarded<records::ProcessorIdentity> identity =
        co_await platform::awaitGuarded(client->processor(), current, refused);
    if (!identity) {
        co_return;
    }

    // An answer with another id than the identity this link held: another engine took the address,
    // and nothing read of the previous one may be shown as its.
    const std::optional<records::ProcessorIdentity>& before = link.processor.peek();
    const bool anotherEngine = before && before->id && !before->id->empty() && before->id != identity->id;
    link.processor.set(*identity);
    if (anotherEngine) {
        notifier.forgetAnnounced();
        clearEngineData();
    }

    const connection::ProcessorProfile profile = selectedProfile();
    const std::string id = identity->id.value_or("");
    if (id.empty()) {
        link.processorStatus.set(ProcessorStatus::unpaired());
        co_return;
    }
    if (profile.confirmedProcessorID && !profile.confirmedProcessorID->empty()) {
        if (*profile.confirmedProcessorID == id) {
            link.processorStatus.set(ProcessorStatus::identified());
        } else {
            link.processorStatus.set(ProcessorStatus::mismatch(id));
            withholdToken(profile);
        }
        co_return;
    }
    if (profile.kind != connection::ProcessorKind::local) {
        link.processorStatus.set(ProcessorStatus::unpaired());
        co_return;
    }
    // A local profile that never confirmed an identity adopts the one answering now.
    if (std::optional<connection::ProcessorProfile> stored = store->profile(profile.id)) {
        stored->confirmedProcessorID = id;
        stored->confirmedName = identity->name;
        stored->confirmedAt = connection::ProcessorProfile::secondsSinceReferenceDate(clock_.now());
        try {
            store->upsert(*stored);
        } catch (...) {
            link.processorStatus.set(ProcessorStatus::unpaired());
            co_return;
        }
    }
    link.profiles.set(store->profiles());
    link.processorStatus.set(ProcessorStatus::identified());
}

bool AppModel::tokenWithheld() const {
    if (!link.withheldToken) {
        return false;
    }
    const connection::ProcessorProfile profile = selectedProfile();
    return link.withheldToken->profileID == profile.id && link.withheldToken->origin == profile.origin &&
           link.withheldToken->confirmedProcessorID == profile.confirmedProcessorID;
}

void AppModel::withholdToken(const connection::ProcessorProfile& profile) {
    const bool alreadyWithheld = tokenWithheld();
    link.withheldToken = LinkState::WithheldToken{profile.id, profile.origin, profile.confirmedProcessorID};
    if (alreadyWithheld && !link.api.peek()->token()) {
        return;
    }
    // The stored token went out with this connection's first calls; nothing later carries it. The
    // connection starts again with a client without it, and the streams stay stopped.
    stopStreams();
    rebuildSession();
    link.connection.set(Connection::unknown());
    connectSoon();
}

connection::EndpointGeneration AppModel::currentGeneration() const {
    return epochs.current;
}

std::shared_ptr<ModelDialogs> AppModel::modelDialogs() const {
    return dialogs;
}

connection::ProcessorStore& AppModel::processorStore() {
    return *store;
}

connection::PreviewStream& AppModel::previewStream() {
    return preview;
}

} // namespace orvane::app
