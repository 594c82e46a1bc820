#pragma once
// Large blocks go back to the system when they are freed.
//
// The C library's allocator raises its limit for mapping a block on its own each time a mapped block
// is freed, so after the first freed picture (a 1280 x 720 still is 3.6 MB) the next ones come from
// the allocator's arenas, and each thread's arena then keeps up to twice that size at its end after
// the blocks are freed. The application decodes pictures and clip frames on many threads (a review's
// clip, stills and thumbnails on worker threads): over a session every arena ends up holding several
// megabytes that nothing uses. With the limits fixed at the allocator's own starting values, every
// block of 128 KiB or more is mapped on its own and unmapped when it is freed, and an arena gives
// back what lies free at its end past 128 KiB.

namespace orvane::platform {

// Fixes the thresholds for the whole process; call it once, first thing in `main`. Does nothing
// where the C library has no such setting.
void returnLargeBlocksToTheSystem();

} // namespace orvane::platform
