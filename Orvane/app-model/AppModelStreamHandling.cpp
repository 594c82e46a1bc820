// The messages of the engine's event stream: what keeps the model current between full refreshes.

#include "app-model/AppModel.h"
#include "platform/Async.h"
#include "records/Equality.h"
#include "records/StreamMessages.h"

#include <QPointer>
#include <algorithm>

namespace orvane::app {

namespace {

// Turns each stream message into a typed record and applies it to the model's observed state
// through one handler per record type. Readable or not, a message first counts as a sign of life
// from the engine. Events arriving directly and events read again after a finished analysis job
// both pass through the same insert-or-replace step. List changes are made before listeners are
// told of them.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets the handler set be built without naming the lambda types. The visit must cover every record
// type, so a new one without a handler fails to compile.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace

void AppModel::handleSSE(const QString& event, const QByteArray& data) {
    // Held in a local because the reader gets only a view into these bytes.
    const QByteArray name = event.toUtf8();
    std::optional<records::ReadStreamMessage> read =
        records::readStreamMessage(std::string_view(name.constData(), std::size_t(name.size())),
                                   std::string_view(data.constData(), std::size_t(data.size())));
    if (read) {
        applyStreamRecord(std::move(read->record));
    } else {
        // An unreadable message still proves that the engine is sending, so it restarts the
        // silence count.
        noteStreamActivity();
    }
}

void AppModel::applyStreamRecord(records::StreamRecord&& record) {
    noteStreamActivity();
    // The handlers take the record by mutable reference and move parts out of it, so it is spent
    // afterwards.
    std::visit(
        Overloaded{
            [this](records::EngineState& incoming) {
                // Must come before the new state is stored: the comparison needs the old one to
                // tell whether the picture changed and what belonged to it must be dropped.
                if (records::pictureChanged(link.state.peek(), incoming)) {
                    resetPreviewForActiveSourceChange();
                    picture.lastStars.set(std::nullopt);
                    settings.recordingEnabled.mutate([](AppliedSetting<bool>& setting) { setting.reset(); });
                    settings.detectionTuning.set(DetectionTuningDraft{});
                }
                // Stored before the two syncs, which take no argument and so can only work from
                // the model.
                link.state.set(std::move(incoming));
                syncAppliedSettings();
                syncActiveSource();
            },
            [this](records::TracksMessage& message) {
                // Taken out first, because the whole message is moved away below. A message
                // without stars leaves the last ones shown.
                std::optional<records::OverlayStars> stars = std::move(message.stars);
                // The tracks they replace are freed on the stream's thread: a frame of
                // thousands of trails is tens of thousands of parts.
                sse.discard(picture.liveTracks.exchange(records::liveTracks(std::move(message))));
                if (stars) {
                    picture.lastStars.set(std::move(stars));
                }
            },
            [this](records::EventEnvelope& envelope) {
                if (envelope.event) {
                    upsert(*envelope.event);
                }
            },
            [this](records::ClipEnvelope& envelope) { applyClip(envelope); },
            [this](records::AnalysisJob& job) {
                if (!job.eventId) {
                    return;
                }
                // The id and the terminal flag are read before the job is moved into the map. A
                // later job for the same event replaces the earlier one.
                const std::string id = *job.eventId;
                const bool terminal = records::isTerminal(job);
                catalog.jobsByEvent.mutate([&](auto& jobs) { jobs.insert_or_assign(id, std::move(job)); });
                if (terminal) {
                    platform::detach(reloadEvent(id));
                }
            },
            [this](records::NarratorMessage& message) {
                if (!message.text) {
                    return;
                }
                // Any text becomes the latest line; only one that names an event is also kept for
                // that event, replacing its previous line.
                catalog.lastNarrator.set(message.text);
                if (message.eventId) {
                    catalog.narratorByEvent.mutate(
                        [&](auto& lines) { lines.insert_or_assign(*message.eventId, *message.text); });
                }
                if (narratorIsVoice()) {
                    narratorSpeaker.speak(*message.text);
                }
            },
            [this](records::AlertMessage& alert) {
                if (alert.message) {
                    notify(*alert.message, notices::NoticeLevel::fromWire(alert.level), alert.code);
                }
            },
        },
        record);
}

void AppModel::applyClip(const records::ClipEnvelope& envelope) {
    if (!envelope.eventId) {
        return;
    }
    const std::string& id = *envelope.eventId;
    // An event that is not held skips only the list change; a saved clip is still announced below.
    if (const std::optional<std::size_t> at = catalog.events.peek().position(id)) {
        catalog.events.mutate(
            [&](EventList& list) { list.change(*at, [&](records::Event& e) { e.clip = envelope.clip; }); });
        catalog.eventChanges.tell({EventListChange::Kind::replaced, {id}});
    }
    if (envelope.clip && envelope.clip->state == std::string("saved")) {
        announceSavedClip(id);
    }
}

void AppModel::upsert(const records::Event& incoming) {
    // A late message or a reread must not bring back an event that was deleted here.
    if (std::ranges::find(deletedHere_, incoming.id) != deletedHere_.end()) {
        return;
    }
    const EventList& held = catalog.events.peek();
    if (const std::optional<std::size_t> at = held.position(incoming.id)) {
        // An identical event changes nothing and tells nobody, so repeated messages cause no
        // needless updates.
        if (!(held[*at] == incoming)) {
            catalog.events.mutate([&](EventList& list) { list.replace(*at, incoming); });
            catalog.eventChanges.tell({EventListChange::Kind::replaced, {incoming.id}});
        }
        return;
    }
    catalog.events.mutate([&](EventList& list) { list.pushFront(incoming); });
    catalog.eventChanges.tell({EventListChange::Kind::insertedFirst, {incoming.id}});
    // Only an insertion raises the total. With 40 events, a new one makes 41; a changed copy of it
    // is then replaced in place and the total stays 41.
    catalog.eventsTotal.set(catalog.eventsTotal.peek() + 1);
}

// Takes the id by value, since the coroutine runs detached and outlives the caller's string.
QCoro::Task<void> AppModel::reloadEvent(std::string id) {
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    // An event that could not be read again stays as shown (the failure goes to the log).
    const platform::Guard current = whileCurrent(client);
    const platform::Guarded<records::Event> fresh =
        co_await platform::awaitGuarded(client->event(id), current);
    if (!fresh) {
        co_return;
    }
    upsert(*fresh);
    // The event under review may have gained its clip: its player and replay data follow.
    if (navigation.reviewEventID.peek() == id) {
        preparePlayback(id);
        loadReplayMetadata(id);
    }
}

void AppModel::resetPreviewForActiveSourceChange() {
    picture.latestFrame.set(std::nullopt);
    picture.lastFrameReceivedAt.set(std::nullopt);
    clearLiveCrop();
    preview.stop();
    link.previewConnected.set(false);
    // Stopping is unconditional, but the preview starts again only when it is not paused and the
    // link is up, so a change of source does not undo the operator's pause.
    if (!picture.previewPaused.peek() && link.connection.peek().isConnected()) {
        preview.start();
    }
}

} // namespace orvane::app
