#include "connection/RemoteImageCache.h"

namespace orvane::connection {

std::int64_t RemoteImageCache::cost(const QImage& image) {
    if (image.isNull()) {
        return 0;
    }
    return std::int64_t(image.width()) * image.height() * 4;
}

std::optional<QImage> RemoteImageCache::find(const QString& key) {
    const auto found = index_.constFind(key);
    if (found == index_.constEnd()) {
        return std::nullopt;
    }
    entries_.splice(entries_.begin(), entries_, found.value());
    return entries_.front().image;
}

void RemoteImageCache::insert(const QString& key, QImage image) {
    if (const auto found = index_.constFind(key); found != index_.constEnd()) {
        remove(found.value());
    }
    const std::int64_t size = cost(image);
    if (size > costLimit_) {
        return;
    }
    entries_.push_front(Entry{key, std::move(image), size});
    index_.insert(key, entries_.begin());
    totalCost_ += size;
    while (count() > countLimit_ || totalCost_ > costLimit_) {
        remove(std::prev(entries_.end()));
    }
}

void RemoteImageCache::remove(std::list<Entry>::iterator entry) {
    totalCost_ -= entry->cost;
    index_.remove(entry->key);
    entries_.erase(entry);
}

} // namespace orvane::connection
