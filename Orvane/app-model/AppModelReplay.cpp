// The clip player of the event under review, its replay metadata, and the queries the replay views
// draw from: the clip-time map, the replay tracks, the followed track and its first measured time.

#include "app-model/AppModel.h"
#include "app-model/ClipCache.h"
#include "app-model/GuardedOperation.h"
#include "connection/APIError.h"
#include "connection/PathSegment.h"
#include "platform/Async.h"
#include "platform/PrivateFolder.h"
#include "records/Equality.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <system_error>

namespace orvane::app {

namespace {

// Joins an ID into a folder or file name as a single path component: "a/b" becomes "a_b", where
// the slash would otherwise open a subfolder.
std::string withoutSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}

// Both routes to a clip, the streamed URL and the download in fetchClip, take their path from
// here. Building it can throw, so preparePlayback does it once inside a try before fetchClip
// repeats it for the same ID.
std::string clipPath(const std::string& eventID) {
    return "/events/" + connection::pathSegment(eventID) + "/clip";
}

} // namespace

// Passing null just ends the current player. The old one is shut down explicitly because another
// holder of the shared pointer could keep it alive after the signal lets go of it.
void AppModel::replacePlayback(std::shared_ptr<player::ReviewPlayback> next) {
    if (const std::shared_ptr<player::ReviewPlayback>& current = review.playback.peek()) {
        current->shutdown();
    }
    review.playback.set(std::move(next));
}

// Ends a download in two ways: the stop request asks the transfer to end, and the new ID disowns
// whatever still arrives. It also works with no download running, so callers need not check first.
void AppModel::cancelPlaybackFetch() {
    if (playbackFetchTask) {
        playbackFetchTask->request_stop();
        playbackFetchTask.reset();
    }
    // The guard in fetchClip compares its own ID with this counter. A download started as 4 finds
    // 5 here, no longer counts, and deletes its file instead of becoming the player.
    playbackFetchID += 1;
    review.playbackLoading.set(false);
    endPlaybackDownloadWatch();
}

void AppModel::endPlaybackDownloadWatch() {
    // The watch was given the signal below to report into, so it goes before the value is cleared.
    playbackDownloadWatch_.reset();
    review.playbackDownloadStalledFor.set(std::nullopt);
}

// Picks one of four outcomes: keep the player already made for this event, show none when there is
// no clip file, stream by URL, or download first and play the local file. Failures before the
// download starts end up in playbackError.
void AppModel::preparePlayback(const std::string& eventID) {
    const std::optional<records::Event> loaded = event(eventID);
    const bool playable = loaded && records::hasClipFile(loaded->clip);
    const std::shared_ptr<player::ReviewPlayback>& current = review.playback.peek();
    if (current && current->eventID == eventID) {
        return; // the existing player stays, even a failed one
    }
    if (!playable) {
        replacePlayback(nullptr);
        return;
    }
    // This must come before the new ID is read below: it bumps the counter and resets the loading
    // flag and the stall watch, so the new fetch starts from a clean state.
    cancelPlaybackFetch();
    replacePlayback(nullptr);
    review.playbackError.set(std::nullopt);

    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    std::string path;
    try {
        path = clipPath(eventID);
    } catch (const std::exception& error) {
        review.playbackError.set(GuardedOperation::failureText(error));
        return;
    }
    // The token decides the route. With one, the client fetches the clip and the player opens a
    // local file, so no header has to be handed to the player on either route.
    if (!client->token()) {
        // Streamed from the engine: no request header of any kind is added.
        replacePlayback(std::make_shared<player::ReviewPlayback>(
            eventID, client->url(path), player::ReviewPlayback::HeaderMap{}, std::nullopt, playbackDecoders));
        return;
    }
    review.playbackLoading.set(true);
    // Copied by value: the member moves on with the next cancel, while this copy keeps identifying
    // this fetch.
    const std::int64_t fetchID = playbackFetchID;
    const connection::EndpointGeneration& generation = client->generation();
    std::filesystem::path destination;
    try {
        // One folder for each profile and generation counter: profile "p/1" at counter 3 gives
        // "p_1-3".
        const std::filesystem::path folder = platform::PrivateFolder::ensureFolder(
            ClipCache::prepareRoot(),
            withoutSlashes(generation.profileID) + "-" + std::to_string(generation.counter));
        // The fetch ID is part of the name, so event "ev7" gives "ev7-12.mp4" and a retry
        // "ev7-13.mp4". An abandoned fetch that removes its file therefore cannot remove that of
        // its successor.
        destination = folder / (withoutSlashes(eventID + "-" + std::to_string(fetchID)) + ".mp4");
    } catch (const std::exception& error) {
        // No coroutine has started yet that would clear the flag, so it is cleared here.
        review.playbackLoading.set(false);
        review.playbackError.set(GuardedOperation::failureText(error));
        return;
    }
    // Held by both the member and the coroutine. The member lets cancelPlaybackFetch stop the
    // transfer, and comparing the pointers tells fetchClip whether the member is still its own.
    auto stop = std::make_shared<std::stop_source>();
    playbackFetchTask = stop;
    // The byte count is handed to the download and read by the stall watch. Shared ownership lets
    // either of them end first.
    auto received = std::make_shared<std::atomic<std::int64_t>>(0);
    playbackDownloadWatch_ = std::make_unique<player::TransferStallWatch>(
        clock_, &lifetime_, [received] { return std::optional<std::int64_t>(received->load()); },
        review.playbackDownloadStalledFor);
    platform::detach(fetchClip(fetchID, client, eventID, std::move(destination), stop, std::move(received)));
}

QCoro::Task<void> AppModel::fetchClip(std::int64_t fetchID, std::shared_ptr<connection::APIClient> client,
                                      std::string eventID, std::filesystem::path destination,
                                      std::shared_ptr<std::stop_source> stop,
                                      std::shared_ptr<std::atomic<std::int64_t>> received) {
    // The limits are 256 × 1024 × 1024 for a read-only client and 500 × 1024 × 1024 otherwise.
    const std::int64_t cap = client->isReadOnly() ? 268'435'456 : 524'288'000;
    // The result counts only while this is the latest fetch, the client is the one in use and the
    // event is still under review. closeReview breaks the last two of its own conditions at once,
    // the ID and the event.
    const platform::Guard counts(&lifetime_, [this, fetchID, client, eventID] {
        return playbackFetchID == fetchID && isCurrent(*client) && navigation.reviewEventID.peek() == eventID;
    });
    const platform::Guarded<void> fetched = co_await platform::awaitGuarded(
        client->download(clipPath(eventID), destination, cap, stop->get_token(), std::move(received)),
        counts);
    // The loading flag and the watch are left alone here, since they may already belong to a newer
    // fetch. Only the file is this fetch's own; the error_code overload reports a failed or
    // needless removal without throwing.
    if (!fetched.answered()) {
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
        co_return;
    }
    review.playbackLoading.set(false);
    endPlaybackDownloadWatch();
    if (fetched.failed()) {
        const std::string text = GuardedOperation::failureText(fetched.failure());
        review.playbackError.set(text.empty() ? "Falha ao baixar o clipe." : text);
        co_return;
    }
    if (playbackFetchTask == stop) {
        playbackFetchTask.reset();
    }
    replacePlayback(std::make_shared<player::ReviewPlayback>(
        eventID, QUrl::fromLocalFile(QString::fromStdString(destination.string())),
        player::ReviewPlayback::HeaderMap{}, destination, playbackDecoders));
}

// Retries the player and the replay metadata independently, so one that works is left as it is
// while the other is fetched again.
void AppModel::retryFailedReviewClip() {
    const std::optional<std::string> eventID = navigation.reviewEventID.peek();
    if (!eventID) {
        return;
    }
    const std::shared_ptr<player::ReviewPlayback>& current = review.playback.peek();
    const bool playerFailed = current && current->eventID == *eventID && current->failed.peek();
    // With no player, a retry needs a recorded error and no download under way. The player is
    // removed first because preparePlayback returns early when it finds one for the same event,
    // even a failed one.
    if (playerFailed || (!current && review.playbackError.peek() && !review.playbackLoading.peek())) {
        replacePlayback(nullptr);
        preparePlayback(*eventID);
    }
    if (review.replayUnavailable.peek().contains(*eventID)) {
        loadReplayMetadata(*eventID);
    }
}

// An event with metadata, or with a request under way, is not asked for again. An unavailable mark
// does not block a new attempt: it is erased as the request begins, which is how the retry works.
void AppModel::loadReplayMetadata(const std::string& eventID) {
    if (review.replayByEvent.peek().contains(eventID) || review.replayLoading.peek().contains(eventID)) {
        return;
    }
    const std::optional<records::Event> loaded = event(eventID);
    if (!loaded || !records::hasClipFile(loaded->clip)) {
        return;
    }
    review.replayLoading.mutate([&](std::set<std::string>& ids) { ids.insert(eventID); });
    review.replayUnavailable.mutate([&](std::set<std::string>& ids) { ids.erase(eventID); });
    platform::detach(fetchReplay(link.api.peek(), eventID));
}

QCoro::Task<void> AppModel::fetchReplay(std::shared_ptr<connection::APIClient> client, std::string eventID) {
    // No metadata marks the replay unavailable (the failure goes to the log).
    const platform::Guard current = whileCurrent(client);
    platform::Guarded<records::ReplayMetadata> metadata =
        co_await platform::awaitGuarded(client->eventReplay(eventID), current);
    if (!metadata.answered()) {
        co_return;
    }

    review.replayLoading.mutate([&](std::set<std::string>& ids) { ids.erase(eventID); });
    if (metadata) {
        review.replayByEvent.mutate(
            [&](auto& byEvent) { byEvent.insert_or_assign(eventID, std::move(*metadata)); });
    } else {
        review.replayUnavailable.mutate([&](std::set<std::string>& ids) { ids.insert(eventID); });
    }
}

// Never returns null: without metadata the timeline is still made, from the clip information
// alone. replayFocus relies on this when it dereferences the result.
std::shared_ptr<const player::ClipTimeline> AppModel::timeline(const std::string& eventID) const {
    // Read on every call, so that an observing view learns of their changes.
    const std::map<std::string, records::ReplayMetadata>& byEvent = review.replayByEvent.get();
    const std::optional<records::Event> loaded = event(eventID);
    std::optional<records::ClipInfo> clip = loaded ? loaded->clip : std::nullopt;
    // The indexing creates an empty entry on first use. replayTracks shares the entry but checks
    // its own version, so rebuilding one half leaves the other valid.
    ReplayCache& cache = replayCache_[eventID];
    if (cache.timeline && cache.replayVersion == replayVersion_ && cache.clip == clip) {
        return cache.timeline;
    }
    std::optional<records::ReplayMetadata> none;
    const auto found = byEvent.find(eventID);
    cache.timeline = std::make_shared<const player::ClipTimeline>(
        player::ClipTimeline::make(found != byEvent.end() ? found->second : none, clip));
    cache.replayVersion = replayVersion_;
    cache.clip = std::move(clip);
    return cache.timeline;
}

// Tracks from which no replay can be made are left out, so the list may be empty, though the
// pointer is never null. The display order matters beyond drawing: replayTrack falls back to the
// first element.
std::shared_ptr<const std::vector<player::TrackReplay>>
AppModel::replayTracks(const std::string& eventID) const {
    const std::map<std::string, std::vector<records::Track>>& byEvent = catalog.tracksByEvent.get();
    const std::optional<records::Event> loaded = event(eventID);
    std::optional<std::string> primary = loaded ? loaded->primaryTrackId : std::nullopt;
    ReplayCache& cache = replayCache_[eventID];
    // The primary track is part of the check because the order depends on it, even when the tracks
    // themselves have not changed.
    if (cache.tracks && cache.tracksVersion == tracksVersion_ && cache.primaryTrack == primary) {
        return cache.tracks;
    }
    std::vector<player::TrackReplay> replays;
    if (auto found = byEvent.find(eventID); found != byEvent.end()) {
        for (const records::Track& track : found->second) {
            if (std::optional<player::TrackReplay> replay = player::TrackReplay::make(track)) {
                replays.push_back(std::move(*replay));
            }
        }
    }
    player::orderForDisplay(replays, primary);
    cache.tracks = std::make_shared<const std::vector<player::TrackReplay>>(std::move(replays));
    cache.tracksVersion = tracksVersion_;
    cache.primaryTrack = std::move(primary);
    return cache.tracks;
}

// Follows the operator's choice if that track is still in the list, otherwise the first one. Null
// means the event has no replayable track.
std::shared_ptr<const player::TrackReplay> AppModel::replayTrack(const std::string& eventID) const {
    std::shared_ptr<const std::vector<player::TrackReplay>> replays = replayTracks(eventID);
    const std::map<std::string, std::string>& choices = review.replayTrackChoice.get();
    if (auto chosen = choices.find(eventID); chosen != choices.end()) {
        for (const player::TrackReplay& replay : *replays) {
            if (replay.trackID() == chosen->second) {
                // The returned pointer aims at one element but shares ownership of the whole
                // vector, so the track stays valid after the cache replaces its list.
                return {replays, &replay};
            }
        }
    }
    if (replays->empty()) {
        return nullptr;
    }
    return {replays, &replays->front()};
}

// Remembers one result for each event, under a key made of what it was worked out from. Track "t2"
// with 40 observations and 300 frames on a usable timeline gives "ev1|t2|40|300|ok".
std::optional<double> AppModel::replayFocus(const std::string& eventID) {
    const std::shared_ptr<const player::TrackReplay> track = replayTrack(eventID);
    if (!track) {
        return std::nullopt;
    }
    const std::shared_ptr<const player::ClipTimeline> line = timeline(eventID);
    std::string key = eventID + "|" + track->trackID() + "|" + std::to_string(track->observations().size()) +
                      "|" + std::to_string(line->frames().size()) + "|";
    // An unusable timeline puts its reason in the key, so a change of reason leads to a new
    // calculation.
    key += line->kind().isUsable() ? std::string("ok") : std::string(records::rawValue(line->kind().reason));
    if (auto cached = replayFocusKey.find(eventID); cached != replayFocusKey.end() && cached->second == key) {
        auto value = replayFocusValue.find(eventID);
        // An empty result is cached too, so a track with no measured time is not searched again on
        // each call.
        return value != replayFocusValue.end() ? value->second : std::nullopt;
    }
    const std::optional<double> value = track->firstMeasuredClipTime(*line);
    replayFocusKey.insert_or_assign(eventID, std::move(key));
    replayFocusValue.insert_or_assign(eventID, value);
    return value;
}

// The ID is stored unchecked, since replayTrack ignores a choice it cannot find. The track ID is
// in the key of replayFocus, so a new choice also gets its own focus time.
void AppModel::chooseReplayTrack(const std::string& eventID, const std::string& trackID) {
    review.replayTrackChoice.mutate([&](auto& choices) { choices[eventID] = trackID; });
}

} // namespace orvane::app
