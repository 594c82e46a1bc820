#pragma once
// The memory caches of engine images: at most 48 entries and 128 MiB of cost unless made with other
// limits, the least recently used going first. An entry costlier than the whole budget is not kept.
// Main thread only.
//
// `RemoteImageCache` keeps decoded pictures (the list thumbnails, decoded at the size shown), whose
// cost is their pixels at 4 bytes each. `EncodedImageCache` keeps the full images as the engine sent
// them with their pixel size: the same cost (never less than the bytes it holds), while what stays in
// memory is the compressed file, decoded again when it is asked for.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <iterator>
#include <list>
#include <optional>

namespace orvane::connection {

template <class Value>
class CostedCache {
public:
    static constexpr int countLimit = 48;
    static constexpr std::int64_t totalCostLimit = 134'217'728;

    CostedCache() = default;
    CostedCache(int countLimit, std::int64_t costLimit)
        : countLimit_(countLimit)
        , costLimit_(costLimit) {}

    // The value under `key`, which becomes the most recently used.
    std::optional<Value> find(const QString& key) {
        const auto found = index_.constFind(key);
        if (found == index_.constEnd()) {
            return std::nullopt;
        }
        entries_.splice(entries_.begin(), entries_, found.value());
        return entries_.front().value;
    }

    void insert(const QString& key, Value value, std::int64_t cost) {
        erase(key);
        if (cost > costLimit_) {
            return;
        }
        entries_.push_front(Entry{key, std::move(value), cost});
        index_.insert(key, entries_.begin());
        totalCost_ += cost;
        while (count() > countLimit_ || totalCost_ > costLimit_) {
            remove(std::prev(entries_.end()));
        }
    }

    void erase(const QString& key) {
        if (const auto found = index_.constFind(key); found != index_.constEnd()) {
            remove(found.value());
        }
    }

    int count() const { return static_cast<int>(entries_.size()); }
    std::int64_t totalCost() const { return totalCost_; }

private:
    struct Entry {
        QString key;
        Value value;
        std::int64_t cost;
    };
    void remove(typename std::list<Entry>::iterator entry) {
        totalCost_ -= entry->cost;
        index_.remove(entry->key);
        entries_.erase(entry);
    }

    std::list<Entry> entries_; // most recently used first
    QHash<QString, typename std::list<Entry>::iterator> index_;
    std::int64_t totalCost_ = 0;
    int countLimit_ = countLimit;
    std::int64_t costLimit_ = totalCostLimit;
};

class RemoteImageCache : public CostedCache<QImage> {
public:
    using CostedCache::CostedCache;
    using CostedCache::insert;

    // Pixel width times pixel height times 4; 0 for no image.
    static std::int64_t cost(const QImage& image);
    static std::int64_t cost(QSize pixels);

    void insert(const QString& key, QImage image) {
        const std::int64_t size = cost(image);
        insert(key, std::move(image), size);
    }
};

// A full image as the engine sent it, with the pixel size it decodes to.
struct EncodedImage {
    QByteArray bytes;
    QSize pixels;
};

class EncodedImageCache : public CostedCache<EncodedImage> {
public:
    using CostedCache::CostedCache;
    using CostedCache::insert;

    // The decoded picture's cost (`RemoteImageCache::cost`), or the bytes held when they are more.
    static std::int64_t cost(const EncodedImage& image);

    void insert(const QString& key, EncodedImage image) {
        const std::int64_t size = cost(image);
        insert(key, std::move(image), size);
    }
};

} // namespace orvane::connection
