// Pictures freed after they were made on several threads leave nothing resident behind.

#include "platform/LargeBlocks.h"
#include "support/PeakMemory.h"

#include <barrier>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using orvane::testing::mebibytes;
using orvane::testing::residentBytes;

// Seen from outside, so that the compiler keeps every block it is given.
void* volatile lastPicture = nullptr;

// A picture at 4 bytes a pixel, written through so that it is resident.
void* picture(std::size_t width = 1280, std::size_t height = 720) {
    const std::size_t size = width * height * 4;
    void* block = std::malloc(size);
    std::memset(block, 0x5a, size);
    lastPicture = block;
    return block;
}

TEST(LargeBlocks, PicturesMadeOnEightThreadsAreGivenBackWhenFreed) {
    if (!orvane::testing::residentSizeIsMeaningful) {
        GTEST_SKIP() << "an instrumented build's allocator keeps freed blocks on purpose";
    }
    orvane::platform::returnLargeBlocksToTheSystem();
    // A larger picture freed first: the allocator would now take smaller ones from its arenas.
    std::free(picture(1920, 1080));

    const std::int64_t before = residentBytes();
    constexpr int threads = 8;
    std::barrier allMade(threads);
    // What each thread made after its pictures and still holds (a record, a string): it sits past
    // them in the thread's arena.
    std::vector<void*> kept(threads, nullptr);
    std::vector<std::thread> makers;
    for (int i = 0; i < threads; ++i) {
        makers.emplace_back([&allMade, &kept, i] {
            // Made together, so that each thread has an arena of its own.
            void* first = picture();
            void* second = picture();
            kept[i] = std::malloc(100);
            allMade.arrive_and_wait();
            std::free(second);
            std::free(first);
        });
    }
    for (std::thread& maker : makers) {
        maker.join();
    }
    const std::int64_t after = residentBytes();
    for (void* block : kept) {
        std::free(block);
    }
    EXPECT_LT(after - before, mebibytes(8))
        << ((after - before) >> 20) << " MiB still resident after " << 2 * threads << " pictures were freed";
}

} // namespace
