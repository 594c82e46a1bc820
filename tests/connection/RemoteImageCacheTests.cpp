#include "connection/RemoteImageCache.h"

#include <gtest/gtest.h>
#include <vector>

using orvane::connection::EncodedImage;
using orvane::connection::EncodedImageCache;
using orvane::connection::RemoteImageCache;

namespace {

// The cache looks only at the size, so the pixels are left as they come.
QImage picture(int width, int height) {
    return QImage(width, height, QImage::Format_ARGB32_Premultiplied);
}

TEST(RemoteImageCache, KeepsAtMost48ImagesDroppingTheLeastRecentlyUsed) {
    RemoteImageCache cache;
    for (int i = 0; i < 48; ++i) {
        cache.insert(QString::number(i), picture(4, 4));
    }
    EXPECT_EQ(cache.count(), 48);
    ASSERT_TRUE(cache.find("0")); // now the most recently used
    cache.insert("48", picture(4, 4));
    EXPECT_EQ(cache.count(), 48);
    EXPECT_TRUE(cache.find("0"));
    EXPECT_FALSE(cache.find("1"));
    EXPECT_TRUE(cache.find("48"));
    EXPECT_EQ(cache.totalCost(), 48 * 4 * 4 * 4);
}

TEST(RemoteImageCache, KeepsAtMost128MiBOfPixels) {
    EXPECT_EQ(RemoteImageCache::cost(picture(1920, 1080)), 1920 * 1080 * 4);
    EXPECT_EQ(RemoteImageCache::cost(QImage()), 0);

    RemoteImageCache cache;
    // 4096 x 2048 x 4 bytes = 32 MiB: four fill the budget exactly, a fifth pushes the oldest out.
    for (int i = 0; i < 4; ++i) {
        cache.insert(QString::number(i), picture(4096, 2048));
    }
    EXPECT_EQ(cache.totalCost(), RemoteImageCache::totalCostLimit);
    cache.insert("4", picture(4096, 2048));
    EXPECT_EQ(cache.count(), 4);
    EXPECT_FALSE(cache.find("0"));
    EXPECT_LE(cache.totalCost(), RemoteImageCache::totalCostLimit);

    // Replacing a key counts its new cost only; an image over the whole budget is not kept.
    cache.insert("4", picture(16, 16));
    EXPECT_EQ(cache.totalCost(), 3LL * 4096 * 2048 * 4 + 16 * 16 * 4);
    cache.insert("huge", picture(8192, 4097));
    EXPECT_FALSE(cache.find("huge"));
    EXPECT_EQ(cache.count(), 4);
}

// A full image is kept as its file: it costs what its pixels would, or its bytes when a file is
// larger than its pixels, so the cache never holds more than its budget in memory.
TEST(EncodedImageCache, CostsThePixelsItDecodesToOrTheBytesItHolds) {
    struct Case {
        const char* name;
        int bytes;
        QSize pixels;
        std::int64_t cost;
    };
    const std::vector<Case> cases = {
        {"a 1280 x 720 picture in 24 KB", 24'000, QSize(1280, 720), 1280 * 720 * 4},
        {"a 4 x 4 picture in 8 MiB", 8 << 20, QSize(4, 4), 8 << 20},
        {"no picture", 0, QSize(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodedImageCache::cost(EncodedImage{QByteArray(c.bytes, 'x'), c.pixels}), c.cost);
    }

    EncodedImageCache cache;
    // 32 MiB of pixels each: four fill the budget, a fifth pushes the oldest out.
    for (int i = 0; i < 5; ++i) {
        cache.insert(QString::number(i), EncodedImage{QByteArray(1000, 'x'), QSize(4096, 2048)});
    }
    EXPECT_EQ(cache.count(), 4);
    EXPECT_EQ(cache.totalCost(), EncodedImageCache::totalCostLimit);
    EXPECT_FALSE(cache.find("0"));
    const std::optional<EncodedImage> kept = cache.find("4");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->bytes.size(), 1000);
    EXPECT_EQ(kept->pixels, QSize(4096, 2048));

    // 17 files of 8 MiB with tiny pictures are over the budget by their bytes.
    for (int i = 0; i < 17; ++i) {
        cache.insert("big" + QString::number(i), EncodedImage{QByteArray(8 << 20, 'x'), QSize(4, 4)});
    }
    EXPECT_EQ(cache.count(), 16);
    EXPECT_LE(cache.totalCost(), EncodedImageCache::totalCostLimit);
}

} // namespace
