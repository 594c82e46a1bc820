// The review of one event: opening it with what its screen shows, its revision history and leaving
// it.

#include "app-model/AppModel.h"
#include "platform/Async.h"

#include <QPointer>

namespace orvane::app {

// A successful answer replaces the event's whole revision list. The ID is taken by value because
// the coroutine outlives the caller's reference once it suspends.
QCoro::Task<void> AppModel::loadReviews(std::string eventID) {
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    // An unread history keeps the one shown (the failure goes to the log).
    const platform::Guard current = whileCurrent(client);
    platform::Guarded<std::vector<records::ReviewRevision>> list =
        co_await platform::awaitGuarded(client->reviews(eventID), current);
    if (!list) {
        co_return;
    }
    catalog.reviewsByEvent.mutate(
        [&](auto& reviews) { reviews.insert_or_assign(eventID, std::move(*list)); });
}

// Settles any region edit first, then switches the screen and starts the clip, the replay metadata
// and the rest of the context without waiting for them.
void AppModel::openReview(const std::string& id) {
    if (regionEditor.regionEditing.peek()) {
        QPointer<QObject> alive(&lifetime_);
        const RegionEditEndOutcome outcome = endRegionEdit({}, [this, alive] {
            // The save that was to close the editor failed: back to the editor, without the review.
            if (!alive) {
                return;
            }
            if (navigation.section.peek() != Section::observe) {
                navigation.section.set(Section::observe);
            }
            if (navigation.reviewEventID.peek()) {
                navigation.reviewEventID.set(std::nullopt);
            }
        });
        // The editor stays open, so nothing of the review has been touched yet and nothing needs
        // undoing.
        if (outcome == RegionEditEndOutcome::keptEditing) {
            return;
        }
    }
    // Set before preparePlayback, because the guard of fetchClip accepts a clip only for the event
    // named here.
    navigation.reviewEventID.set(id);
    navigation.selection.set(Selection::event(id));
    // A draft is seeded only the first time. Reopening an event finds its earlier draft, with the
    // edits made through editReviewDraft.
    if (!review.reviewDrafts.peek().contains(id)) {
        const std::optional<records::Event> loaded = event(id);
        ReviewDraft draft = ReviewDraft::seeded(loaded ? loaded->review : std::nullopt);
        review.reviewDrafts.mutate(
            [&](std::map<std::string, ReviewDraft>& drafts) { drafts.emplace(id, std::move(draft)); });
    }
    review.exportResult.set(std::nullopt);
    preparePlayback(id);
    loadReplayMetadata(id);
    platform::detach(loadReviewContext(link.api.peek(), id));
}

// Runs its requests one after another. The client is the one in use when the review was opened, so
// an engine change in between makes the later answers stale instead of mixing two engines.
QCoro::Task<void> AppModel::loadReviewContext(std::shared_ptr<connection::APIClient> client,
                                              std::string eventID) {
    // The model's own loaders are awaited under the lifetime alone, while direct client requests
    // must also belong to the client in use.
    const platform::Guard alive(&lifetime_);
    const platform::Guard current = whileCurrent(client);
    if (!co_await platform::awaitGuarded(reloadEvent(eventID), alive)) {
        co_return;
    }
    if (!co_await platform::awaitGuarded(loadReviews(eventID), alive)) {
        co_return;
    }
    // The tracks, the scene and the job below are extras of the review: without them it shows less
    // (their failures go to the log).
    platform::Guarded<std::vector<records::Track>> tracks =
        co_await platform::awaitGuarded(client->eventTracks(eventID), current);
    // No answer that counts ends the whole load; a mere failure goes on to the scene and the job.
    if (!tracks.answered()) {
        co_return;
    }
    if (tracks) {
        catalog.tracksByEvent.mutate(
            [&](auto& byEvent) { byEvent.insert_or_assign(eventID, std::move(*tracks)); });
    }
    // Looked up after the awaits, since the event may have been replaced meanwhile. A scene
    // already held is not requested again.
    const std::optional<records::Event> loaded = event(eventID);
    if (loaded && loaded->sceneId && !scene(*loaded->sceneId)) {
        const platform::Guarded<records::Scene> fetched =
            co_await platform::awaitGuarded(client->scene(*loaded->sceneId), current);
        if (!fetched.answered()) {
            co_return;
        }
        if (fetched) {
            station.scenesByID.mutate([&](auto& byID) { byID.insert_or_assign(fetched->id, *fetched); });
        }
    }

    // Looked up once more, as the scene request may have suspended. A job already held for the
    // event is kept as it is.
    const std::optional<records::Event> shown = event(eventID);
    if (shown && shown->analysis && shown->analysis->jobId && !catalog.jobsByEvent.peek().contains(eventID)) {
        platform::Guarded<records::AnalysisJob> job =
            co_await platform::awaitGuarded(client->analysisJob(*shown->analysis->jobId), current);
        if (job) {
            catalog.jobsByEvent.mutate(
                [&](auto& byEvent) { byEvent.insert_or_assign(eventID, std::move(*job)); });
        }
    }
}

// The event ID goes first, so a clip arriving late no longer matches the review, and then the
// download and player end. The draft is not removed and is there on reopening.
void AppModel::closeReview() {
    navigation.reviewEventID.set(std::nullopt);
    cancelPlaybackFetch();
    replacePlayback(nullptr);
    review.playbackError.set(std::nullopt);
    if (navigation.section.peek() != Section::events) {
        navigation.section.set(Section::events);
    }
}

void AppModel::editReviewDraft(const std::string& eventID, ReviewDraft draft) {
    // Replaces the draft whole, unlike the emplace in openReview, which leaves an existing one
    // alone.
    review.reviewDrafts.mutate([&](auto& drafts) { drafts.insert_or_assign(eventID, std::move(draft)); });
}

void AppModel::setUseLLMForAnalysis(bool on) {
    review.useLLMForAnalysis.set(on);
}

} // namespace orvane::app
