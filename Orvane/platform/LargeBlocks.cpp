#include "platform/LargeBlocks.h"

#include <cstdlib> // names the C library in use (`__GLIBC__`)
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orvane::platform {

void returnLargeBlocksToTheSystem() {
#if defined(__GLIBC__)
    constexpr int threshold = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, threshold);
    mallopt(M_TRIM_THRESHOLD, threshold);
#endif
}

} // namespace orvane::platform
