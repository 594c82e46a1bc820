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
    std::vector<QueuedThumbnail> fresh;
    fresh.reserve(wanted.size());
    for (ThumbnailWant& want : wanted) {
        const QString sized = thumbnailKey(want.key, want.size);
        if (thumbnails_.find(sized)) {
            continue;
        }
        if (auto running = thumbnailRuns_.find(sized); running != thumbnailRuns_.end()) {
            std::vector<ThumbnailListener>& listeners = running.value();
            const bool listed = std::ranges::any_of(
                listeners, [owner](const ThumbnailListener& listener) { return listener.owner == owner; });
            if (!listed) {
                listeners.push_back({owner, thumbnailOwners_.value(owner)});
            }
            continue;
        }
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
    for (auto& listeners : thumbnailRuns_) {
        std::erase_if(listeners,
                      [owner](const ThumbnailListener& listener) { return listener.owner == owner; });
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
        thumbnailRuns_.insert(job.sizedKey, std::move(listeners));
        runThumbnail(std::move(job));
    }
}

void RemoteImageStore::runThumbnail(QueuedThumbnail job) {
    ThumbnailTransfers::Fetch fetch;
    try {
        fetch.request = job.api->downloadRequest(job.want.path.toStdString());
    } catch (...) {
        finishThumbnail(job.sizedKey, std::nullopt); // refused before anything is sent
        return;
    }
    fetch.maxBytes = maxDownloadBytes;
    fetch.size = job.want.size;
    fetch.stop = job.api->cancellation();
    if (!transfers_) {
        transfers_ = std::make_unique<ThumbnailTransfers>();
    }
    transfers_->fetch(std::move(fetch), [this, alive = std::weak_ptr<int>(alive_),
                                         sizedKey = std::move(job.sizedKey)](std::optional<QImage> image) {
        if (!alive.expired()) {
            finishThumbnail(sizedKey, std::move(image));
        }
    });
}

void RemoteImageStore::finishThumbnail(const QString& sizedKey, std::optional<QImage> image) {
    const std::weak_ptr<int> alive = alive_;
    if (image) {
        thumbnails_.insert(sizedKey, std::move(*image));
    }
    const std::vector<ThumbnailListener> listeners = thumbnailRuns_.take(sizedKey);
    for (const ThumbnailListener& listener : listeners) {
        if (listener.done) {
            listener.done(sizedKey, image.has_value());
        }
    }
    if (!alive.expired()) {
        pumpThumbnails();
    }
}

} // namespace orvane::connection
