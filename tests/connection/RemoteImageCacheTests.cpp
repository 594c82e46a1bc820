#include "connection/RemoteImageCache.h"

#include <gtest/gtest.h>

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

} // namespace
