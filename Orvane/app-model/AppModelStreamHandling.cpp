// The messages of the engine's event stream: what keeps the model current between full refreshes.

#include "app-model/AppModel.h"
#include "platform/Async.h"
#include "records/StreamMessages.h"

#include <QPointer>

namespace orvane::app {

namespace {

template <class T>
std::optional<T> decoded(const connection::APIClient& client, const QByteArray& data) {
    records::DecodeResult<T> result = client.decoder().decode<T>(data);
    if (!result) {
        return std::nullopt;
    }
    return std::move(result).value();
}

} // namespace

void AppModel::handleSSE(const QString& event, const QByteArray& data) {
    noteStreamActivity();
    const std::shared_ptr<connection::APIClient> client = api.peek();
    if (event == QLatin1String("state")) {
        std::optional<records::EngineState> incoming = decoded<records::EngineState>(*client, data);
        if (!incoming) {
            return;
        }
        if (records::pictureChanged(state.peek(), *incoming)) {
            resetPreviewForActiveSourceChange();
            lastStars.set(std::nullopt);
            recordingEnabled.mutate([](AppliedSetting<bool>& setting) { setting.reset(); });
            detectionTuning.set(DetectionTuningDraft{});
        }
        state.set(std::move(incoming));
        syncAppliedSettings();
        syncActiveSource();
    } else if (event == QLatin1String("tracks")) {
        std::optional<records::TracksMessage> message = decoded<records::TracksMessage>(*client, data);
        if (!message) {
            return;
        }
        liveTracks.set(message->tracks.value_or(std::vector<records::Track>{}));
        if (message->stars) {
            lastStars.set(message->stars);
        }
    } else if (event == QLatin1String("event")) {
        std::optional<records::EventEnvelope> envelope = decoded<records::EventEnvelope>(*client, data);
        if (envelope && envelope->event) {
            upsert(*envelope->event);
        }
    } else if (event == QLatin1String("clip")) {
        std::optional<records::ClipEnvelope> envelope = decoded<records::ClipEnvelope>(*client, data);
        if (!envelope || !envelope->eventId) {
            return;
        }
        const std::string& id = *envelope->eventId;
        const std::vector<records::Event>& held = events.peek();
        for (std::size_t i = 0; i < held.size(); ++i) {
            if (held[i].id == id) {
                events.mutate([&](std::vector<records::Event>& list) { list[i].clip = envelope->clip; });
                eventChanges.tell({EventListChange::Kind::replaced, {id}});
                break;
            }
        }
        if (envelope->clip && envelope->clip->state == std::string("saved")) {
            announceSavedClip(id);
        }
    } else if (event == QLatin1String("analysis")) {
        std::optional<records::AnalysisJob> job = decoded<records::AnalysisJob>(*client, data);
        if (!job || !job->eventId) {
            return;
        }
        const std::string id = *job->eventId;
        const bool terminal = records::isTerminal(*job);
        jobsByEvent.mutate([&](auto& jobs) { jobs.insert_or_assign(id, std::move(*job)); });
        if (terminal) {
            platform::detach(reloadEvent(id));
        }
    } else if (event == QLatin1String("narrator")) {
        std::optional<records::NarratorMessage> message = decoded<records::NarratorMessage>(*client, data);
        if (!message || !message->text) {
            return;
        }
        lastNarrator.set(message->text);
        if (message->eventId) {
            narratorByEvent.mutate(
                [&](auto& lines) { lines.insert_or_assign(*message->eventId, *message->text); });
        }
        if (narratorIsVoice()) {
            narratorSpeaker.speak(*message->text);
        }
    } else if (event == QLatin1String("alert")) {
        std::optional<records::AlertMessage> alert = decoded<records::AlertMessage>(*client, data);
        if (!alert || !alert->message) {
            return;
        }
        notify(*alert->message, notices::NoticeLevel::fromWire(alert->level), alert->code);
    }
}

void AppModel::upsert(const records::Event& incoming) {
    const std::vector<records::Event>& held = events.peek();
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (held[i].id == incoming.id) {
            if (!(held[i] == incoming)) {
                events.mutate([&](std::vector<records::Event>& list) { list[i] = incoming; });
                eventChanges.tell({EventListChange::Kind::replaced, {incoming.id}});
            }
            return;
        }
    }
    events.mutate([&](std::vector<records::Event>& list) { list.insert(list.begin(), incoming); });
    eventChanges.tell({EventListChange::Kind::insertedFirst, {incoming.id}});
    eventsTotal.set(eventsTotal.peek() + 1);
}

QCoro::Task<void> AppModel::reloadEvent(std::string id) {
    QPointer<QObject> alive(&lifetime_);
    const std::shared_ptr<connection::APIClient> client = api.peek();
    std::optional<records::Event> fresh;
    try {
        fresh = co_await client->event(id);
    } catch (...) {
        co_return;
    }
    if (!alive || !isCurrent(*client)) {
        co_return;
    }
    upsert(*fresh);
    // The event under review may have gained its clip: its player and replay data follow.
    if (reviewEventID.peek() == id) {
        preparePlayback(id);
        loadReplayMetadata(id);
    }
}

void AppModel::resetPreviewForActiveSourceChange() {
    latestFrame.set(std::nullopt);
    lastFrameReceivedAt.set(std::nullopt);
    clearLiveCrop();
    preview.stop();
    previewConnected.set(false);
    if (!previewPaused.peek() && connection.peek().isConnected()) {
        preview.start();
    }
}

} // namespace orvane::app
