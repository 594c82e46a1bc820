#pragma once
// The memory cache of decoded engine images: at most 48 images and 128 MiB of pixels (4 bytes per
// pixel) unless made with other limits, the least recently used going first. An image larger than
// the whole budget is not kept. Main thread only.

#include <QHash>
#include <QImage>
#include <QString>
#include <cstdint>
#include <list>
#include <optional>

namespace orvane::connection {

class RemoteImageCache {
public:
    static constexpr int countLimit = 48;
    static constexpr std::int64_t totalCostLimit = 134'217'728;

    RemoteImageCache() = default;
    RemoteImageCache(int countLimit, std::int64_t costLimit)
        : countLimit_(countLimit)
        , costLimit_(costLimit) {}

    // Pixel width times pixel height times 4; 0 for no image.
    static std::int64_t cost(const QImage& image);

    // The image under `key`, which becomes the most recently used.
    std::optional<QImage> find(const QString& key);
    void insert(const QString& key, QImage image);

    int count() const { return static_cast<int>(entries_.size()); }
    std::int64_t totalCost() const { return totalCost_; }

private:
    struct Entry {
        QString key;
        QImage image;
        std::int64_t cost;
    };
    void remove(std::list<Entry>::iterator entry);

    std::list<Entry> entries_; // most recently used first
    QHash<QString, std::list<Entry>::iterator> index_;
    std::int64_t totalCost_ = 0;
    int countLimit_ = countLimit;
    std::int64_t costLimit_ = totalCostLimit;
};

} // namespace orvane::connection
