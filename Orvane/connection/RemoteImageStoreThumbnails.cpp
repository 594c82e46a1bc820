/*
 * Loads list thumbnails: owners' wants enter a queue, a limited number run at once, and each
 * result goes to the listeners of its run. `wantThumbnails` and `forgetThumbnails` first take the
 * owner out of the queue and of runs it no longer needs, then let `pumpThumbnails` fill the free
 * places. `runThumbnail` hands a job to the transfers; `finishThumbnail` stores the answer, tells
 * the listeners and pumps again. Queue, runs, cache and failures share the sized key, while a run
 * id tells apart successive runs of one key.
 */
#include "connection/APIClient.h"
#include "connection/RemoteImageStore.h"
#include "connection/ThumbnailTransfers.h"

#include <algorithm>

namespace orvane::connection {

QString RemoteImageStore::thumbnailKey(const QString& key, QSize size) {
    return key + u'@' + QString::number(size.width()) + u'x' + QString::number(size.height());
}

std::optional<QImage> RemoteImageStore::thumbnail(const QString& key, QSize size) {
    return thumbnails_.find(thumbnailKey(key, size));
}

void RemoteImageStore::wantThumbnails(const void* owner, std::shared_ptr<APIClient> api,
                                      std::vector<ThumbnailWant> wanted, ThumbnailDone done) {
    std::erase_if(thumbnailQueue_, [owner](const QueuedThumbnail& job) { return job.owner == owner; });
    thumbnailOwners_.insert(owner, std::move(done));
    QSet<QString> named;
    for (const ThumbnailWant& want : wanted) {
        named.insert(thumbnailKey(want.key, want.size));
    }
    // Done before the queue is filled, so that the places of dropped runs are free when
    // `pumpThumbnails` is called below.
    leaveThumbnailRuns(owner, &named);
    std::vector<QueuedThumbnail> fresh;
    fresh.reserve(wanted.size());
    for (ThumbnailWant& want : wanted) {
        const QString sized = thumbnailKey(want.key, want.size);
        // A cached picture is skipped without calling `done`; the lookup also makes it the most
        // recently used.
        if (thumbnails_.find(sized)) {
            continue;
        }
        if (auto running = thumbnailRuns_.find(sized); running != thumbnailRuns_.end()) {
            std::vector<ThumbnailListener>& listeners = running.value().listeners;
            const bool listed = std::ranges::any_of(
                listeners, [owner](const ThumbnailListener& listener) { return listener.owner == owner; });
            if (!listed) {
                listeners.push_back({owner, thumbnailOwners_.value(owner)});
            }
            continue;
        }
        // A sized key repeated in `wanted` is queued once, at its first position. The same picture
        // queued by another owner is left there and merged when the load starts.
        const bool queued =
            std::ranges::any_of(fresh, [&](const QueuedThumbnail& job) { return job.sizedKey == sized; });
        if (!queued) {
            fresh.push_back({owner, api, std::move(want), sized});
        }
    }
    // The newest wants go first: they are what is on screen now.
    thumbnailQueue_.insert(thumbnailQueue_.begin(), std::make_move_iterator(fresh.begin()),
                           std::make_move_iterator(fresh.end()));
    pumpThumbnails();
}

void RemoteImageStore::forgetThumbnails(const void* owner) {
    std::erase_if(thumbnailQueue_, [owner](const QueuedThumbnail& job) { return job.owner == owner; });
    thumbnailOwners_.remove(owner);
    leaveThumbnailRuns(owner, nullptr);
    pumpThumbnails();
}

void RemoteImageStore::leaveThumbnailRuns(const void* owner, const QSet<QString>* keep) {
    for (auto run = thumbnailRuns_.begin(); run != thumbnailRuns_.end();) {
        std::vector<ThumbnailListener>& listeners = run.value().listeners;
        if (!keep || !keep->contains(run.key())) {
            std::erase_if(listeners,
                          [owner](const ThumbnailListener& listener) { return listener.owner == owner; });
        }
        if (listeners.empty()) {
            // Its place goes to what is wanted now; what the transfer still brings is dropped.
            run.value().stop->request_stop();
            run = thumbnailRuns_.erase(run);
        } else {
            ++run;
        }
    }
}

void RemoteImageStore::pumpThumbnails() {
    while (thumbnailRuns_.size() < thumbnailSlots && !thumbnailQueue_.empty()) {
        QueuedThumbnail job = std::move(thumbnailQueue_.front());
        thumbnailQueue_.erase(thumbnailQueue_.begin());
        // Several owners may queue the same picture; the first start serves them all.
        std::vector<ThumbnailListener> listeners;
        listeners.push_back({job.owner, thumbnailOwners_.value(job.owner)});
        for (auto other = thumbnailQueue_.begin(); other != thumbnailQueue_.end();) {
            if (other->sizedKey == job.sizedKey) {
                listeners.push_back({other->owner, thumbnailOwners_.value(other->owner)});
                other = thumbnailQueue_.erase(other);
            } else {
                ++other;
            }
        }
        ThumbnailRun run{++lastThumbnailRun_, std::move(listeners), std::make_shared<std::stop_source>()};
        const std::uint64_t id = run.id;
        const std::stop_token dropped = run.stop->get_token();
        // Listed before it starts: a refused request ends inside `runThumbnail`, and
        // `finishThumbnail` must find the run to tell its listeners and free the place.
        thumbnailRuns_.insert(job.sizedKey, std::move(run));
        runThumbnail(std::move(job), id, dropped);
    }
}

void RemoteImageStore::runThumbnail(QueuedThumbnail job, std::uint64_t id, std::stop_token dropped) {
    ThumbnailTransfers::Fetch fetch;
    try {
        fetch.request = job.api->downloadRequest(job.want.path.toStdString());
    } catch (...) {
        finishThumbnail(job.sizedKey, id, std::nullopt); // refused before anything is sent
        return;
    }
    fetch.maxBytes = maxDownloadBytes;
    fetch.size = job.want.size;
    // Two stops: the client's own, and the one for this run alone, requested once its last
    // listener leaves.
    fetch.stop = job.api->cancellation();
    fetch.dropped = std::move(dropped);
    if (!transfers_) {
        transfers_ = std::make_unique<ThumbnailTransfers>();
    }
    transfers_->fetch(std::move(fetch),
                      [this, alive = std::weak_ptr<int>(alive_), id,
                       sizedKey = std::move(job.sizedKey)](std::optional<QImage> image, QString failure) {
                          if (!alive.expired()) {
                              finishThumbnail(sizedKey, id, std::move(image), std::move(failure));
                          }
                      });
}

void RemoteImageStore::finishThumbnail(const QString& sizedKey, std::uint64_t id, std::optional<QImage> image,
                                       QString failure) {
    // Held apart from the store, since a listener may destroy it; checked before the last pump.
    const std::weak_ptr<int> alive = alive_;
    // An answer clears the old reason, so a key stands at most once in the order list and the two
    // containers stay in step.
    if (thumbnailFailures_.remove(sizedKey) > 0) {
        std::erase(thumbnailFailureOrder_, sizedKey);
    }
    // Stored before the run is looked up, so a picture that still arrives from a dropped run is
    // cached too.
    if (image) {
        thumbnails_.insert(sizedKey, std::move(*image));
    } else if (!failure.isEmpty()) {
        if (static_cast<int>(thumbnailFailureOrder_.size()) >= thumbnailFailureLimit) {
            thumbnailFailures_.remove(thumbnailFailureOrder_.front());
            thumbnailFailureOrder_.pop_front();
        }
        thumbnailFailures_.insert(sizedKey, std::move(failure));
        thumbnailFailureOrder_.push_back(sizedKey);
    }
    const auto run = thumbnailRuns_.constFind(sizedKey);
    // If run 7 of a key was dropped and run 8 started, an answer from 7 stops here and the
    // listeners of 8 keep waiting for theirs.
    if (run == thumbnailRuns_.constEnd() || run.value().id != id) {
        return; // dropped before its end: its place has gone to another
    }
    // Taken out before the calls, since a listener may ask for more thumbnails and so change the
    // runs; the place is already free by then.
    const std::vector<ThumbnailListener> listeners = thumbnailRuns_.take(sizedKey).listeners;
    for (const ThumbnailListener& listener : listeners) {
        if (listener.done) {
            // `image` still holds a value after its picture was moved out, so this stays true on
            // success.
            listener.done(sizedKey, image.has_value());
        }
    }
    if (!alive.expired()) {
        pumpThumbnails();
    }
}

} // namespace orvane::connection
